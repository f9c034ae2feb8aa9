#pragma once
// The aim of rockets and guided bullets: which heading points a nose (the shot's own +x axis)
// at a target.
#include <cmath>
#include "engine/core/math.h"

namespace game {

/// Degrees counter-clockwise from world +x, from `from` toward `to`: atan2 of the normalised
/// whole difference, depth included. Only a difference shorter than 0.00001 counts as none
/// and gives 0; a target nearly on top in x and y but apart in depth still gives the heading
/// of the x and y that are left (180 for a hair to the left, -90 for a hair below).
inline float heading_toward(engine::Vec3 from, engine::Vec3 to) {
    float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len < 0.00001f) return 0;
    return std::atan2(dy / len, dx / len) * engine::kRadToDeg;
}

}  // namespace game
