#pragma once
#include <algorithm>

namespace game {

/// The side-to-side sweep shared by formation boxes and swaying enemies: the driven
/// direction gains `accel` per second up to the top speed; the other dies away at the
/// top-speed rate, so a turn is a smooth cross-over.
inline constexpr float kSweepTopSpeed = 5.5f;

inline float sweep_speed(float speed, bool driven, float accel, float step) {
    if (driven) return std::min(speed + accel * step, kSweepTopSpeed);
    speed -= kSweepTopSpeed * step;
    return speed <= 0 ? 0 : speed;
}

}  // namespace game
