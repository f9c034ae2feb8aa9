// Draws the texts of the game's first frame as the page will draw them, for each screen size
// named, and writes them into the folder the page's data file takes them from (a file each,
// see BakedTexts):
//
//   bake_boot_text CONTENT FONT OUT_FOLDER WIDTHxHEIGHT...
//
// It is built with the page's own libraries (the font library among them), so each picture is
// the very one the page would draw. Sizes are the page's canvas in real pixels; sizes that
// give the same text sizes share their pictures.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "app/session.h"
#include "engine/api.h"
#include "engine/content/loader.h"
#include "platform/sdl/baked_text.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/ttf_font.h"

using namespace engine;

namespace {

bool parse_size(const std::string& s, int& w, int& h) {
    char extra = 0;
    return std::sscanf(s.c_str(), "%dx%d%c", &w, &h, &extra) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bake_boot_text CONTENT FONT OUT_FOLDER WIDTHxHEIGHT...\n");
        return 2;
    }
    const std::string content = argv[1], font_path = argv[2], out_path = argv[3];
    std::vector<std::pair<int, int>> sizes;
    for (int i = 4; i < argc; ++i) {
        int w = 0, h = 0;
        if (!parse_size(argv[i], w, h)) {
            std::fprintf(stderr, "bake_boot_text: '%s' is not a size like 1170x2532\n", argv[i]);
            return 2;
        }
        sizes.emplace_back(w, h);
    }

    std::vector<ContentError> errors;
    ContentDb db = load_content(content, app::registry(), LoadOptions{}, errors);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.what());
    if (!errors.empty()) return 1;
    sdl::TtfFont font;
    std::string error;
    if (!font.open(font_path, error)) {
        std::fprintf(stderr, "bake_boot_text: %s\n", error.c_str());
        return 1;
    }

    std::vector<sdl::BakedTexts::Text> texts;
    auto baked = [&](const std::string& text, int px) {
        for (auto& t : texts)
            if (t.text == text && t.px == px) return true;
        return false;
    };
    for (auto [w, h] : sizes) {
        // The first frame exactly as a run makes it: boot, the screen's shape, one step.
        Settings settings, preferences;
        NullAudio audio;
        DesktopAds ads;
        app::Session session(db, EngineServices{&audio, &ads, nullptr, &settings, &preferences}, 1);
        if (!session.boot()) return 1;
        const Letterbox lb = Letterbox::compute(w, h, screen_height_for(w, h));
        session.engine().set_screen(ScreenShape{lb.screen_h, 0, 0});
        session.step(1.0f / 60.0f);
        DrawList draw;
        session.engine().build_draw_list(draw);
        for (const DrawCmd& c : draw.cmds) {
            if (c.kind != DrawCmd::Kind::Text || c.text.empty()) continue;
            // As the page's renderer sizes a text.
            const int px = std::max(1, int(std::lround(c.text_px * lb.scale)));
            const std::string text(c.text);
            if (baked(text, px)) continue;
            SDL_Surface* surface = font.render_white(text, px);
            sdl::BakedTexts::Text t;
            const bool ok = surface && sdl::BakedTexts::from_surface(surface, text, px, t, error);
            if (surface) SDL_FreeSurface(surface);
            if (!ok) {
                std::fprintf(stderr, "bake_boot_text: cannot bake \"%s\" at %d px: %s\n", text.c_str(), px,
                             surface ? error.c_str() : "the font draws nothing");
                return 1;
            }
            texts.push_back(std::move(t));
        }
    }
    size_t total = 0;
    for (const auto& t : texts) {
        const std::string path = out_path + "/" + sdl::BakedTexts::file_name(t.text, t.px);
        const std::string bytes = sdl::BakedTexts::write(t);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "bake_boot_text: cannot write '%s'\n", path.c_str());
            return 1;
        }
        total += bytes.size();
    }
    std::printf("bake_boot_text: %zu texts, %zu bytes\n", texts.size(), total);
    return 0;
}
