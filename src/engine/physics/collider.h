#pragma once
#include <cstdint>
#include "engine/core/math.h"

namespace engine {

/// Trigger collider shape as designed in content (local space of its object).
struct ColliderShape {
    enum class Kind : uint8_t { Box, Circle };
    Kind kind = Kind::Box;
    Vec2 size{1, 1};   ///< full width and height of a box
    float radius = 0.5f;
    Vec2 offset{};     ///< centre relative to the object's origin
};

/// Collider component on a scene object. Only enabled colliders on active objects take part.
struct Collider {
    ColliderShape shape;
    bool enabled = true;
    uint8_t layer = 0;  ///< index into the layer matrix
};

/// A collider placed in the world for one frame's contact phase.
/// Boxes are oriented: centre, half extents, and the unit x axis of the box.
struct ContactProxy {
    uint64_t key = 0;  ///< stable object key (handle bits); pairs are reported by key
    uint8_t layer = 0;
    ColliderShape::Kind kind = ColliderShape::Kind::Box;
    Vec2 center{};
    Vec2 half{};      ///< box half extents (box) ; half.x = radius (circle)
    Vec2 axis{1, 0};  ///< box x axis (cos, sin) of its world rotation
};

}  // namespace engine
