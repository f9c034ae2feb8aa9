#pragma once
#include <cstdint>
#include "engine/core/math.h"

namespace engine {

/// What the per-frame walks read of an object: its flags and its own transform. The World
/// keeps these by slot in dense blocks, apart from the rest of the object, so a walk over a
/// big scene reads 32 bytes of each object instead of a whole cache line, and two objects
/// made one after the other usually share a line.
struct Placement {
    enum : uint8_t {
        kActive = 1,       ///< own active flag
        kStarted = 2,      ///< its start step has run
        kChild = 4,        ///< has a parent (roots take every short cut)
        kHasCollider = 8,
        kColliderOn = 16,
        kCircle = 32,      ///< the collider is a circle (else a box)
        /// The heading's cosine and sine are not worked out yet for the latest rotation: most
        /// objects keep their heading for life, and many set it more than once as they are made.
        kHeadingStale = 64,
        /// Destruction requested: removed at the end of the frame (see World::destroy).
        kDestroyed = 128,
    };
    uint8_t bits = kActive;
    uint8_t layer = 0;     ///< the collider's layer
    /// Where the World keeps a copy of the collider's extent (see World::collider_box): a
    /// level's colliders come in a few shapes, so the contact walk finds them in a small table.
    uint16_t shape = 0;
    Vec3 position{};       ///< local position
    Vec2 heading{1, 0};    ///< cosine and sine of the local heading (see kHeadingStale)
    Vec2 scale{1, 1};      ///< local x and y scale

    bool has(uint8_t b) const { return (bits & b) == b; }
    void set(uint8_t b, bool on) { bits = uint8_t(on ? bits | b : bits & ~b); }
};
static_assert(sizeof(Placement) == 32, "two placements to a cache line");

/// A collider's extent in its object's space.
struct ColliderBox {
    Vec2 size{1, 1};  ///< a box's full size; a circle's radius in x
    Vec2 offset{};    ///< centre relative to the object's origin
    bool operator==(const ColliderBox&) const = default;
};

}  // namespace engine
