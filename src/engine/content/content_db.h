#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "engine/physics/layer_matrix.h"
#include "engine/render/art.h"
#include "engine/scene/prefab.h"
#include "engine/services/audio.h"

namespace engine {

/// The description a picture or sound is built from, kept so it can be built again later at
/// another density (see content_build.h).
struct ContentSource {
    std::string file;
    nlohmann::json def;
    bool music = false;
};

/// Everything loaded from the content folder, checked at load.
struct ContentDb {
    std::vector<std::unique_ptr<Prefab>> templates{};  ///< index = TemplateRef id - 1
    std::vector<std::unique_ptr<Prefab>> scenes{};
    std::string first_scene;          ///< the scene the application starts with
    ArtLibrary art;
    std::vector<Clip> clips{Clip{}};  ///< index = ClipId; 0 = none
    LayerMatrix layers;
    std::vector<ContentSource> art_sources{ContentSource{}};   ///< index = ArtId
    std::vector<ContentSource> clip_sources{ContentSource{}};  ///< index = ClipId
    nlohmann::json config = nlohmann::json::object();  ///< content/config.json as loaded

    const Prefab* get(uint32_t template_id) const {
        if (finish_reading && template_id >= 1 && template_id <= templates_unread.size() && templates_unread[template_id - 1])
            finish_reading_now();
        return template_id >= 1 && template_id <= templates.size() ? templates[template_id - 1].get() : nullptr;
    }
    /// Set while the files are still being read behind the first scene: reads the rest. Any
    /// other scene, and any template not read yet, is looked up only after it has run, so
    /// nothing is ever found missing.
    mutable std::function<void()> finish_reading;
    /// Templates named but not read yet (by index), while files are read behind the first scene.
    std::vector<bool> templates_unread;

    void finish_reading_now() const {
        auto finish = std::move(finish_reading);
        finish_reading = nullptr;
        finish();
    }
    const Prefab* scene(const std::string& name) const {
        if (finish_reading && name != first_scene) finish_reading_now();
        for (auto& s : scenes) if (s->name == name) return s.get();
        return nullptr;
    }
    uint32_t template_id(const std::string& name) const {
        for (size_t i = 0; i < templates.size(); ++i) if (templates[i]->name == name) return uint32_t(i + 1);
        return 0;
    }
    ClipId clip(const std::string& name) const {
        for (size_t i = 1; i < clips.size(); ++i) if (clips[i].name == name) return ClipId(i);
        return 0;
    }
};

}  // namespace engine
