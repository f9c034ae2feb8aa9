/*
 * Lists the pictures and clips of a content database as pieces without repeats, then builds each
 * into its own result slot. The constructor fixes the order. After that, build or build_step fills
 * a slot and take moves it into the database, so a piece has to be built before it is taken. A
 * failure while building is stored as text in the slot and comes out through take.
 */
#include "engine/content/content_build.h"
#include <algorithm>
#include <cmath>
#include "engine/audio/synth.h"
#include "engine/content/loader.h"
#include "engine/render/art.h"

namespace engine {

ContentBuild::ContentBuild(const ContentDb& db, float world_pixels_per_unit, float ui_scale, double max_picture_pixels,
                           Part part)
    : db_(db), world_ppu_(world_pixels_per_unit), ui_scale_(ui_scale), max_pixels_(max_picture_pixels) {
    std::vector<bool> art_listed(db.art_sources.size(), false), clip_listed(db.clip_sources.size(), false);
    auto add = [this](std::vector<bool>& listed, Kind kind, uint32_t id) {
        // Id 0 means none, and a sprite used by several nodes is listed only at its first use.
        if (id == 0 || id >= listed.size() || listed[id]) return;
        listed[id] = true;
        pieces_.push_back({kind, id});
    };
    if (const Prefab* first = db.scene(db.first_scene)) {
        for (const PrefabNode& n : first->nodes)
            if (n.audio) add(clip_listed, Kind::Clip, n.audio->clip);
        // Counted before any art is added, so the sounds are exactly the pieces below this index.
        first_sounds_ = pieces_.size();
        for (const PrefabNode& n : first->nodes) {
            if (n.sprite) add(art_listed, Kind::Art, n.sprite->sprite);
            if (n.image) add(art_listed, Kind::Art, n.image->sprite);
            if (n.slider) { add(art_listed, Kind::Art, n.slider->back_art); add(art_listed, Kind::Art, n.slider->fill_art); }
        }
    }
    if (part == Part::AfterFirstScene) {
        pieces_.clear();  // still marked as listed
        first_sounds_ = 0;
    }
    if (part != Part::FirstScene) {
        // Music clips get marked here, so the last loop over clips adds just the remaining sounds.
        for (uint32_t id = 1; id < db.clip_sources.size(); ++id)
            if (db.clip_sources[id].music) add(clip_listed, Kind::Clip, id);
        for (uint32_t id = 1; id < db.art_sources.size(); ++id) add(art_listed, Kind::Art, id);
        for (uint32_t id = 1; id < db.clip_sources.size(); ++id) add(clip_listed, Kind::Clip, id);
    }
    // Sized once, so slots never move while threads write to different ones.
    results_.resize(pieces_.size());
}

float ContentBuild::density(const Piece& p) const {
    const Art& a = db_.art.get(p.id);
    float d = a.ui ? ui_scale_ : world_ppu_;
    double pixels = double(a.size.x * d) * double(a.size.y * d);
    // Area grows with the square of density, hence the root: 4000 x 2000 pixels under a limit of 2
    // million gives sqrt(0.25) = 0.5, so 2000 x 1000.
    if (max_pixels_ > 0 && pixels > max_pixels_) d *= float(std::sqrt(max_pixels_ / pixels));
    return d;
}

bool ContentBuild::large(const Piece& p) const {
    if (p.kind != Kind::Art) return false;
    const Art& a = db_.art.get(p.id);
    float d = density(p);
    return double(a.size.x * d) * double(a.size.y * d) > 1e6;
}

void ContentBuild::build(size_t i) noexcept {
    while (!build_step(i)) {}
}

// True means finished, whether built or failed. Unfinished music stays in the slot between calls.
bool ContentBuild::build_step(size_t i) noexcept {
    const Piece& p = pieces_[i];
    Result& r = results_[i];
    if (p.kind == Kind::Clip && db_.clip_sources[p.id].music) {
        try {
            if (!r.music) r.music = std::make_unique<MusicSynthesis>(db_.clips[p.id].name, db_.clip_sources[p.id].def);
            if (!r.music->step()) return false;
            r.clip = r.music->take();
        } catch (const std::exception& e) {
            r.error = ContentError(db_.clip_sources[p.id].file, "", e.what()).what();
        } catch (...) {
            r.error = "cannot be built";
        }
        r.music.reset();
        return true;
    }
    // Locked for large pictures only and held until return, so small pictures and sounds never
    // wait here.
    std::unique_lock<std::mutex> one_large(large_one_at_a_time_, std::defer_lock);
    if (large(p)) one_large.lock();
    try {
        if (p.kind == Kind::Art) {
            const Art& a = db_.art.get(p.id);
            r.image = rasterize_art(a.name, db_.art_sources[p.id].def, density(p)).image;
        } else {
            const ContentSource& s = db_.clip_sources[p.id];
            const std::string& name = db_.clips[p.id].name;
            r.clip = synthesize_sound(name, s.def);
        }
    } catch (const std::exception& e) {
        const std::string& file = p.kind == Kind::Art ? db_.art_sources[p.id].file : db_.clip_sources[p.id].file;
        r.error = ContentError(file, "", e.what()).what();
    } catch (...) {
        r.error = "cannot be built";
    }
    return true;
}

bool ContentBuild::take(size_t i, ContentDb& db, std::string& error) {
    const Piece& p = pieces_[i];
    Result& r = results_[i];
    if (!r.error.empty()) {
        error = std::move(r.error);
        return false;
    }
    if (p.kind == Kind::Art) {
        db.art.set_image(p.id, std::move(r.image));
    } else {
        // The old name is copied over before the clip is replaced, because ContentDb::clip finds
        // clips by name.
        r.clip.name = db.clips[p.id].name;
        db.clips[p.id] = std::move(r.clip);
    }
    r = Result{};
    return true;
}

}  // namespace engine
