#include "game/enemies/moveleftandright.h"
#include <algorithm>

namespace game {

using namespace engine;

namespace {
// The same top speed and slow-down as the formation box's sweep.
constexpr float kTopSpeed = 5.5f;

float drive(float speed, bool driven, float accel, float step) {
    if (driven) return std::min(speed + accel * step, kTopSpeed);
    speed -= kTopSpeed * step;
    return speed <= 0 ? 0 : speed;
}
}  // namespace

void Moveleftandright::start() { PositionX = position(object()).x; }

void Moveleftandright::update() {
    GameObject& self = object();
    float step = dt();
    translate(self, {0, -SpeedDown * step, 0});
    float x = position(self).x;
    if (x >= PositionX + Return) { Left = true; Right = false; }
    else if (x <= PositionX - Return) { Left = false; Right = true; }
    SpeedRight = drive(SpeedRight, Right, Speed, step);
    translate(self, {SpeedRight * step, 0, 0});
    SpeedLeft = drive(SpeedLeft, Left, Speed, step);
    translate(self, {-SpeedLeft * step, 0, 0});
}

}  // namespace game
