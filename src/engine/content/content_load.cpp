#include "engine/content/content_load.h"
#include "engine/content/spawn_cycles.h"
#include "engine/core/quote.h"

namespace engine {

namespace {

/// The templates and art a behaviour's fields name.
class UsedRefs final : public Fields {
public:
    UsedRefs(std::vector<uint32_t>& templates, std::vector<ArtId>& art) : templates_(templates), art_(art) {}
    void field(const char*, bool&) override {}
    void field(const char*, int&) override {}
    void field(const char*, float&) override {}
    void field(const char*, std::string&) override {}
    void field(const char*, ObjectRef&) override {}
    void field(const char*, std::vector<ObjectRef>&) override {}
    void field(const char*, TemplateRef& v) override { if (v) templates_.push_back(v.id); }
    void field(const char*, std::vector<TemplateRef>& v) override { for (auto& t : v) field("", t); }
    void field(const char*, SpriteRef& v) override { if (v) art_.push_back(v.id); }
    void field(const char*, std::vector<SpriteRef>& v) override { for (auto& s : v) field("", s); }
private:
    std::vector<uint32_t>& templates_;
    std::vector<ArtId>& art_;
};

/// Everything the nodes of `p` refer to: templates, art and clips.
void refs_of(const Prefab& p, std::vector<uint32_t>& templates, std::vector<ArtId>& art, std::vector<ClipId>& clips) {
    UsedRefs visit(templates, art);
    for (const PrefabNode& n : p.nodes) {
        if (n.sprite) art.push_back(n.sprite->sprite);
        if (n.image) art.push_back(n.image->sprite);
        if (n.slider) { art.push_back(n.slider->back_art); art.push_back(n.slider->fill_art); }
        if (n.audio) clips.push_back(n.audio->clip);
        for (const auto& b : n.behaviours) b->fields(visit);
    }
}

}  // namespace

ContentLoad::ContentLoad(ContentDb& db, const std::string& dir, const BehaviourRegistry& registry, const LoadOptions& options,
                         std::vector<ContentError>& errors)
    : db_(db), registry_(registry), options_(options), dir_(dir) {
    if (!options.listing.empty()) {
        std::string why;
        switch (files_.read_listing(dir, options.listing, why)) {
        case ContentFiles::Listing::Read: listed_by_file_ = true; break;
        case ContentFiles::Listing::Missing: break;
        case ContentFiles::Listing::Refused:
            errors.emplace_back(options.listing, "", why);
            ++problems_;
            stage_ = Stage::Done;
            return;
        }
    }
    if (!listed_by_file_ && !files_.list(dir)) {
        errors.emplace_back(dir, "", "is not a content folder");
        ++problems_;
        stage_ = Stage::Done;
        return;
    }
    files_.name_entries(db_);
    art_read_.assign(files_.art.size() + 1, false);
    clip_read_.assign(files_.clips.size() + 1, false);
    template_read_.assign(files_.templates.size(), false);
    db_.templates_unread.assign(files_.templates.size(), true);
    scene_read_.assign(files_.scenes.size(), false);
}

template <class F> void ContentLoad::guard(const std::string& file, std::vector<ContentError>& errors, F&& read) {
    try {
        read();
        return;
    } catch (const ContentError& e) {
        errors.push_back(e);
    } catch (const std::exception& e) {
        errors.emplace_back(file, "", e.what());
    }
    ++problems_;
}

void ContentLoad::read_art_once(ArtId id, std::vector<ContentError>& errors) {
    if (id == 0 || id >= art_read_.size() || art_read_[id]) return;
    art_read_[id] = true;
    guard(files_.art[id - 1], errors, [&] { read_art(id, db_, files_, options_); });
}

void ContentLoad::read_clip_once(ClipId id, std::vector<ContentError>& errors) {
    if (id == 0 || id >= clip_read_.size() || clip_read_[id]) return;
    clip_read_[id] = true;
    guard(files_.clips[id - 1], errors, [&] { read_clip(id, db_, files_, options_); });
}

void ContentLoad::read_template_once(size_t index, std::vector<ContentError>& errors) {
    if (index >= template_read_.size() || template_read_[index]) return;
    template_read_[index] = true;
    db_.templates_unread[index] = false;
    guard(files_.templates[index], errors, [&] { read_template(index, db_, registry_, files_); });
}

void ContentLoad::first_scene(std::vector<ContentError>& errors) {
    if (stage_ != Stage::Config) return;
    config_read_ = true;
    guard(files_.config, errors, [&] { read_config(files_.config, db_, registry_, files_); });
    if (failed()) return;
    size_t scene = 0;
    while (scene < files_.scenes.size() && content_name(files_.scenes[scene]) != db_.first_scene) ++scene;
    if (scene == files_.scenes.size()) {
        errors.emplace_back(files_.config, "/first_scene", "no scene named " + quote(db_.first_scene) + " in scenes/");
        ++problems_;
        return;
    }
    scene_read_[scene] = true;
    guard(files_.scenes[scene], errors, [&] { read_scene(files_.scenes[scene], db_, registry_, files_); });
    if (failed()) return;

    // Whatever its start steps can spawn, and whatever those spawn as they start, is read
    // before it plays; any other template is read behind it, or (ContentDb::get) as soon as
    // something asks for it.
    std::vector<uint32_t> unused;
    std::vector<ArtId> art;
    std::vector<ClipId> clips;
    refs_of(*db_.scenes.front(), unused, art, clips);
    std::vector<uint32_t> templates = templates_spawned_at_start(*db_.scenes.front());
    for (size_t k = 0; k < templates.size(); ++k) {
        size_t index = templates[k] - 1;
        if (index >= template_read_.size() || template_read_[index]) continue;
        read_template_once(index, errors);
        refs_of(*db_.templates[index], unused, art, clips);
        for (uint32_t t : templates_spawned_at_start(*db_.templates[index])) templates.push_back(t);
    }
    first_scene_art_ = std::move(art);
    first_scene_clips_ = std::move(clips);
    stage_ = Stage::FirstSceneSources;
    at_ = 0;
    // Only what has been read has start spawns; a cycle through the first scene's templates
    // stays among them.
    if (!failed())
        for (ContentError& e : find_spawn_cycles(db_)) {
            errors.push_back(std::move(e));
            ++problems_;
        }
}

bool ContentLoad::next(std::vector<ContentError>& errors) {
    for (;;) {
        switch (stage_) {
        case Stage::FirstSceneSources: {
            // Its art, then its sounds.
            const size_t arts = first_scene_art_.size(), total = arts + first_scene_clips_.size();
            bool read = false;
            while (!read && at_ < total) {
                const size_t k = at_++;
                if (k < arts) {
                    ArtId id = first_scene_art_[k];
                    read = id != 0 && id < art_read_.size() && !art_read_[id];
                    if (read) read_art_once(id, errors);
                } else {
                    ClipId id = first_scene_clips_[k - arts];
                    read = id != 0 && id < clip_read_.size() && !clip_read_[id];
                    if (read) read_clip_once(id, errors);
                }
            }
            // Past the last one at once, so the first scene counts as read as soon as it is.
            if (at_ >= total) {
                stage_ = Stage::Config;
                at_ = 0;
            }
            if (read) return true;
            break;
        }
        case Stage::Config:
            stage_ = Stage::Art;
            if (!config_read_) {
                config_read_ = true;
                guard(files_.config, errors, [&] { read_config(files_.config, db_, registry_, files_); });
                return true;
            }
            break;
        case Stage::Art:
            if (at_ < files_.art.size()) {
                ArtId id = ArtId(++at_);
                if (art_read_[id]) break;
                read_art_once(id, errors);
                return true;
            }
            stage_ = Stage::Clips;
            at_ = 0;
            break;
        case Stage::Clips:
            if (at_ < files_.clips.size()) {
                ClipId id = ClipId(++at_);
                if (clip_read_[id]) break;
                read_clip_once(id, errors);
                return true;
            }
            stage_ = Stage::Templates;
            at_ = 0;
            break;
        case Stage::Templates:
            if (at_ < files_.templates.size()) {
                size_t index = at_++;
                if (template_read_[index]) break;
                read_template_once(index, errors);
                return true;
            }
            stage_ = Stage::Scenes;
            at_ = 0;
            break;
        case Stage::Scenes:
            if (at_ < files_.scenes.size()) {
                size_t index = at_++;
                if (scene_read_[index]) break;
                scene_read_[index] = true;
                guard(files_.scenes[index], errors, [&] { read_scene(files_.scenes[index], db_, registry_, files_); });
                return true;
            }
            stage_ = Stage::Checks;
            break;
        case Stage::Checks:
            check_across_files(errors);
            stage_ = Stage::Done;
            return true;
        case Stage::Done:
            return false;
        }
    }
}

void ContentLoad::check_across_files(std::vector<ContentError>& errors) {
    if (listed_by_file_) {
        // The files were named by a listing, which must be the folder's own.
        ContentFiles found;
        std::string difference =
            found.list(dir_) ? files_.difference_from(found) : "names files in " + quote(dir_, 200) + ", which is not a content folder";
        if (!difference.empty()) {
            errors.emplace_back(options_.listing, "", difference + " (it was written for other content)");
            ++problems_;
        }
    }
    for (ContentError& e : find_spawn_cycles(db_)) {
        errors.push_back(std::move(e));
        ++problems_;
    }
    if (!failed() && !db_.scene(db_.first_scene)) {
        errors.emplace_back(files_.config, "/first_scene", "no scene named " + quote(db_.first_scene) + " in scenes/");
        ++problems_;
    }
}

ContentDb load_content(const std::string& dir, const BehaviourRegistry& registry, const LoadOptions& options,
                       std::vector<ContentError>& errors) {
    ContentDb db;
    {
        ContentLoad load(db, dir, registry, options, errors);
        load.rest(errors);
    }
    return db;
}

}  // namespace engine
