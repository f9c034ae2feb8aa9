#pragma once
#include <cmath>
#include <memory>
#include <optional>
#include <vector>
#include "engine/core/math.h"
#include "engine/core/name.h"
#include "engine/physics/collider.h"
#include "engine/scene/behaviour_list.h"
#include "engine/scene/components.h"
#include "engine/scene/handle.h"
#include "engine/scene/placement.h"

namespace engine {

/// A scene object: name, tag, active flag, a transform relative to its parent, optional
/// components and behaviours. Lives in the World's stable storage; refer to it by Handle.
class alignas(64) GameObject {
public:
    /// An object of its own, outside any world (stand-ins, tests).
    GameObject();
    /// An object in a world slot whose hot data the world keeps (see Placement).
    GameObject(Placement& placement, ColliderBox& collider);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

private:
    friend class World;
    // The flags, transform and collider extent live in the World's dense blocks by slot (the
    // two per-frame walks read them there, without touching the object); these point at this
    // slot's entries. Drawing reads the heading and the sprite here, so they come first.
    Placement* place_;
    ColliderBox* box_;
    float rotation_z_ = 0;       ///< local heading, degrees
    Handle parent_;
public:
    std::optional<SpriteRenderer> sprite;
    BehaviourList behaviours;
    Handle self;
    NameId name = 0;             ///< change it through World::rename (the name index)
    NameId tag = 0;
    bool survive_loads = false;  ///< kept when a scene is loaded (roots only)
    bool in_canvas = false;      ///< under a canvas root: positions are canvas pixels
    bool canvas = false;         ///< is itself a canvas root
private:
    Vec2 rotation_xy_{};         ///< kept and given back, never used: only z turns in 2D
    float scale_z_ = 1;
    /// The hot data of an object outside any world.
    struct Loose { Placement placement; ColliderBox collider; };
    std::unique_ptr<Loose> loose_;
public:
    uint64_t seq = 0;            ///< creation order in the world
    std::vector<Handle> children;
    std::optional<AudioSource> audio;
    std::optional<TextLabel> text;
    std::optional<ImageControl> image;
    std::optional<Button> button;
    std::optional<Slider> slider;

    /// Own active flag; see World::active_in_hierarchy.
    bool active() const { return place_->has(Placement::kActive); }
    void set_active(bool on) { place_->set(Placement::kActive, on); }
    /// Destruction requested; removed at the end of the frame.
    bool destroyed() const { return place_->has(Placement::kDestroyed); }
    /// Its start step has run (the engine sets it).
    bool started() const { return place_->has(Placement::kStarted); }
    void set_started(bool on) { place_->set(Placement::kStarted, on); }
    /// The parent, or null for a root; change it through World::set_parent.
    Handle parent() const { return parent_; }

    // Transform, relative to the parent.
    Vec3 local_position() const { return place_->position; }
    void set_local_position(Vec3 p) { place_->position = p; }
    void set_local_x(float x) { place_->position.x = x; }
    /// Euler degrees; only z turns in 2D.
    Vec3 local_rotation() const { return {rotation_xy_.x, rotation_xy_.y, rotation_z_}; }
    float local_rotation_z() const { return rotation_z_; }
    void set_local_rotation(Vec3 euler) {
        rotation_xy_ = {euler.x, euler.y};
        set_local_rotation_z(euler.z);
    }
    void set_local_rotation_z(float degrees) {
        rotation_z_ = degrees;
        place_->bits |= Placement::kHeadingStale;
    }
    /// Cosine and sine of the local heading, worked out when first asked for after it changes.
    Vec2 heading() const {
        if (place_->has(Placement::kHeadingStale)) {
            place_->set(Placement::kHeadingStale, false);
            place_->heading = rotation_z_ == 0 ? Vec2{1, 0} : Vec2{std::cos(rotation_z_ * kDegToRad), std::sin(rotation_z_ * kDegToRad)};
        }
        return place_->heading;
    }
    Vec3 local_scale() const { return {place_->scale.x, place_->scale.y, scale_z_}; }
    Vec2 local_scale_xy() const { return place_->scale; }
    void set_local_scale(Vec3 s) {
        place_->scale = {s.x, s.y};
        scale_z_ = s.z;
    }

    // Collider: one at most, as designed in content; only its switch changes in play.
    bool has_collider() const { return place_->has(Placement::kHasCollider); }
    /// Has a collider and it is switched on.
    bool collider_enabled() const { return place_->has(Placement::kHasCollider | Placement::kColliderOn); }
    /// Switches the collider on or off (nothing without one). Switched off, it ends its contacts.
    void set_collider_enabled(bool on) {
        if (has_collider()) place_->set(Placement::kColliderOn, on);
    }
    uint8_t collider_layer() const { return place_->layer; }
    ColliderShape collider_shape() const { return shape_of(*place_, *box_); }
    static ColliderShape shape_of(const Placement& p, const ColliderBox& box) {
        ColliderShape s;
        s.kind = p.has(Placement::kCircle) ? ColliderShape::Kind::Circle : ColliderShape::Kind::Box;
        if (s.kind == ColliderShape::Kind::Circle) s.radius = box.size.x;
        else s.size = box.size;
        s.offset = box.offset;
        return s;
    }
    /// The collider, if there is one.
    std::optional<Collider> collider() const {
        if (!has_collider()) return std::nullopt;
        return Collider{collider_shape(), collider_enabled(), collider_layer()};
    }
private:
    // Through World::set_collider, which also files the extent for the contact walk.
    void set_collider(const std::optional<Collider>& c) {
        constexpr uint8_t kColliderBits = Placement::kHasCollider | Placement::kColliderOn | Placement::kCircle;
        place_->bits &= uint8_t(~kColliderBits);
        if (!c) { place_->layer = 0; *box_ = {}; return; }
        const bool circle = c->shape.kind == ColliderShape::Kind::Circle;
        place_->set(Placement::kHasCollider, true);
        place_->set(Placement::kColliderOn, c->enabled);
        place_->set(Placement::kCircle, circle);
        place_->layer = c->layer;
        *box_ = {circle ? Vec2{c->shape.radius, 0} : c->shape.size, c->shape.offset};
    }
public:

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

inline GameObject::GameObject() : loose_(std::make_unique<Loose>()) {
    place_ = &loose_->placement;
    box_ = &loose_->collider;
}
inline GameObject::GameObject(Placement& placement, ColliderBox& collider) : place_(&placement), box_(&collider) {}

template <> inline SpriteRenderer* GameObject::component<SpriteRenderer>() { return sprite ? &*sprite : nullptr; }
template <> inline AudioSource* GameObject::component<AudioSource>() { return audio ? &*audio : nullptr; }
template <> inline TextLabel* GameObject::component<TextLabel>() { return text ? &*text : nullptr; }
template <> inline ImageControl* GameObject::component<ImageControl>() { return image ? &*image : nullptr; }
template <> inline Button* GameObject::component<Button>() { return button ? &*button : nullptr; }
template <> inline Slider* GameObject::component<Slider>() { return slider ? &*slider : nullptr; }

}  // namespace engine
