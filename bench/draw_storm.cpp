#include "draw_storm.h"
#include <cstdio>
#include <random>
#include <vector>
#include "app/session.h"
#include "engine/content/loader.h"

namespace bench {

using namespace engine;

ContentDb& content() {
    static ContentDb db = [] {
        std::vector<ContentError> errors;
        LoadOptions lo;
        lo.world_pixels_per_unit = kStormPixelsPerUnit;
        ContentDb d = load_content(app::default_content_dir(), app::registry(), lo, errors);
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.what());
        return d;
    }();
    return db;
}

DrawList storm_list() {
    const ContentDb& db = content();
    const ArtId kinds[] = {db.art.find("ebullet_small"), db.art.find("ebullet_big"), db.art.find("pbullet_1")};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, kLogicalWidth), y(0, kLogicalHeight), heading(0, 360);
    DrawList list;
    for (int i = 0; i < kStormSprites; ++i) {
        DrawCmd c;
        c.art = kinds[(i / 64) % 3];  // emitters fire volleys of one kind
        const Art& a = db.art.get(c.art);
        c.center = {x(rng), y(rng)};
        c.size = {a.size.x * kStormPixelsPerUnit, a.size.y * kStormPixelsPerUnit};
        c.angle = c.art == kinds[2] ? 90.0f : heading(rng);
        c.color = {1, 1, 1, i % 500 == 0 ? 10.0f : 1.0f};
        list.cmds.push_back(c);
    }
    return list;
}

}  // namespace bench
