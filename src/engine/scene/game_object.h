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
    // The two per-frame walks read only the first two cache lines. The update walk needs the
    // first alone (flags, parent, behaviours, position: all a straight bullet's step touches);
    // the contact walk both (the rest of the transform and the collider). Everything else
    // is read when an object is made, found, drawn or removed.
    bool active = true;          ///< own active flag; see World::active_in_hierarchy
    bool started = false;
    /// Seconds of game time the object has been updated for (what a sprite's grow and fade
    /// follow); kept here rather than in the sprite so the update walk stays on this line.
    float age = 0;
    Handle parent;
    BehaviourList behaviours;
    Vec3 local_position{};
    /// Cosine and sine of local_rotation.z as last computed (at angle trig_angle): most
    /// objects keep their heading for life, so the transform need not recompute them.
    mutable float trig_angle = 0;

    Vec3 local_rotation{};       ///< Euler degrees; only z turns in 2D
    Vec3 local_scale{1, 1, 1};
    mutable float trig_cos = 1, trig_sin = 0;
    std::optional<Collider> collider;

    // Third line: what drawing a sprite adds to the first two.
    std::optional<SpriteRenderer> sprite;
    Handle self;
    NameId name = 0;             ///< change it through World::rename (the name index)
    NameId tag = 0;
    bool survive_loads = false;  ///< kept when a scene is loaded (roots only)
    bool destroyed = false;      ///< destruction requested; removed at the end of the frame
    bool in_canvas = false;      ///< under a canvas root: positions are canvas pixels
    bool canvas = false;         ///< is itself a canvas root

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
