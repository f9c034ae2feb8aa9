#pragma once
#include "engine/api.h"

namespace game {

/// The optional ways of moving the drag target besides "under the finger": relative dragging
/// (the target moves by the finger's movement from where the ship is) and held directions
/// (keys, d-pad, stick) that move it at a finger's speed.
class Steering {
public:
    static constexpr float kKeySpeed = 9.0f;  ///< world units per second at full push
    /// Where the drag target may go: the field, less a margin.
    static engine::Vec3 clamp_to_field(engine::Vec3 p);

    /// Relative dragging: the target for the pointer now. `ship` is where the ship is (its
    /// target is one unit below it), used when the drag begins.
    engine::Vec3 drag(engine::Vec3 pointer_world, const engine::GameObject* ship);
    void end_drag() { dragging_ = false; }

    /// Held directions: moves `target` and returns true while any are held.
    bool hold(engine::Vec2 steer, engine::Vec3& target, const engine::GameObject* ship);
    bool holding() const { return holding_; }
    void end_hold() { holding_ = false; }

private:
    bool dragging_ = false, holding_ = false;
    engine::Vec3 anchor_pointer_{}, anchor_target_{};
};

}  // namespace game
