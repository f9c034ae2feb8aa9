#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/scene/behaviour.h"
#include "engine/scene/game_object.h"

namespace engine {

/// One object of a template or scene as loaded from content.
struct PrefabNode {
    int parent = -1;  ///< index of the parent node, -1 for a root
    NameId name = 0, tag = 0;
    bool active = true;
    bool canvas = false;
    bool survive_loads = false;
    Vec3 position{}, rotation{}, scale{1, 1, 1};
    std::optional<SpriteRenderer> sprite;
    std::optional<Collider> collider;
    std::optional<AudioSource> audio;
    bool play_on_start = false;  ///< audio starts when the object is created
    std::optional<TextLabel> text;
    std::optional<ImageControl> image;
    std::optional<Button> button;
    int button_target = -1;      ///< node whose behaviour a button calls (-1 = own node)
    std::optional<Slider> slider;
    std::vector<std::unique_ptr<Behaviour>> behaviours;  ///< prototypes, references node-local
};

/// A template (one root) or a scene (any number of roots), loaded once from content.
struct Prefab {
    std::string name;  ///< "group/Name" for templates, the scene name for scenes
    std::string file;  ///< where it was loaded from, for messages
    std::vector<PrefabNode> nodes;  ///< parents always come before their children
};

}  // namespace engine
