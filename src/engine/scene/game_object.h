#pragma once
#include <optional>
#include <vector>
#include "engine/core/math.h"
#include "engine/core/name.h"
#include "engine/physics/collider.h"
#include "engine/scene/behaviour_list.h"
#include "engine/scene/components.h"
#include "engine/scene/handle.h"

namespace engine {

/// A scene object: name, tag, active flag, a transform relative to its parent, optional
/// components and behaviours. Lives in the World's stable storage; refer to it by Handle.
class alignas(64) GameObject {
public:
    // Hot first: what every frame's phases read for every object fits in three cache lines
    // (flags, behaviours, sprite, transform, collider); the update walk reads the first two,
    // the contact walk all three; the rest of the object is rarely read.
    NameId name = 0;             ///< change it through World::rename (the name index)
    NameId tag = 0;
    bool active = true;          ///< own active flag; see World::active_in_hierarchy
    bool survive_loads = false;  ///< kept when a scene is loaded (roots only)
    bool destroyed = false;      ///< destruction requested; removed at the end of the frame
    bool started = false;
    bool in_canvas = false;      ///< under a canvas root: positions are canvas pixels
    bool canvas = false;         ///< is itself a canvas root

    Handle self, parent;
    BehaviourList behaviours;

    std::optional<SpriteRenderer> sprite;
    Vec3 local_position{};
    Vec3 local_rotation{};       ///< Euler degrees; only z turns in 2D
    Vec3 local_scale{1, 1, 1};
    /// Cosine and sine of local_rotation.z as last computed (at angle trig_angle): most
    /// objects keep their heading for life, so the transform need not recompute them.
    mutable float trig_angle = 0, trig_cos = 1, trig_sin = 0;

    std::optional<Collider> collider;
    uint64_t seq = 0;            ///< creation order in the world

    std::vector<Handle> children;
    std::optional<AudioSource> audio;
    std::optional<TextLabel> text;
    std::optional<ImageControl> image;
    std::optional<Button> button;
    std::optional<Slider> slider;

    /// The first behaviour of type T, or null.
    template <class T> T* get() const {
        for (Behaviour* b : behaviours) if (auto* t = dynamic_cast<T*>(b)) return t;
        return nullptr;
    }
    /// Component lookup by type.
    template <class C> C* component();

    const std::string& name_str() const { return name_text(name); }
    const std::string& tag_str() const { return name_text(tag); }
    bool compare_tag(NameId t) const { return tag == t; }
};

template <> inline SpriteRenderer* GameObject::component<SpriteRenderer>() { return sprite ? &*sprite : nullptr; }
template <> inline Collider* GameObject::component<Collider>() { return collider ? &*collider : nullptr; }
template <> inline AudioSource* GameObject::component<AudioSource>() { return audio ? &*audio : nullptr; }
template <> inline TextLabel* GameObject::component<TextLabel>() { return text ? &*text : nullptr; }
template <> inline ImageControl* GameObject::component<ImageControl>() { return image ? &*image : nullptr; }
template <> inline Button* GameObject::component<Button>() { return button ? &*button : nullptr; }
template <> inline Slider* GameObject::component<Slider>() { return slider ? &*slider : nullptr; }

}  // namespace engine
