#include "game/player/steering.h"
#include <algorithm>

namespace game {

using namespace engine;

Vec3 Steering::clamp_to_field(Vec3 p) {
    return {std::clamp(p.x, -4.8f, 4.8f), std::clamp(p.y, -10.5f, 6.0f), p.z};
}

namespace {
/// The ship hovers one unit above its target; this is the target that keeps it where it is.
Vec3 target_under(const GameObject* ship, Vec3 fallback) {
    if (!ship) return fallback;
    Vec3 s = position(*ship);
    return {s.x, s.y - 1, fallback.z};
}
}  // namespace

Vec3 Steering::drag(Vec3 pointer_world, const GameObject* ship) {
    if (!dragging_) {
        dragging_ = true;
        anchor_pointer_ = pointer_world;
        anchor_target_ = target_under(ship, pointer_world);
    }
    return clamp_to_field(anchor_target_ + (pointer_world - anchor_pointer_));
}

bool Steering::hold(Vec2 steer, Vec3& target, const GameObject* ship) {
    if (steer.x == 0 && steer.y == 0) return false;
    if (!holding_) {
        holding_ = true;
        target = target_under(ship, target);
    }
    target = clamp_to_field(target + Vec3{steer.x, steer.y, 0} * (kKeySpeed * dt()));
    return true;
}

}  // namespace game
