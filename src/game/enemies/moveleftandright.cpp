#include "game/enemies/moveleftandright.h"
#include "game/enemies/sweep.h"

namespace game {

using namespace engine;

void Moveleftandright::start() { PositionX = position(object()).x; }

void Moveleftandright::update() {
    GameObject& self = object();
    float step = dt();
    translate(self, {0, -SpeedDown * step, 0});
    float x = position(self).x;
    if (x >= PositionX + Return) { Left = true; Right = false; }
    else if (x <= PositionX - Return) { Left = false; Right = true; }
    SpeedRight = sweep_speed(SpeedRight, Right, Speed, step);
    translate(self, {SpeedRight * step, 0, 0});
    SpeedLeft = sweep_speed(SpeedLeft, Left, Speed, step);
    translate(self, {-SpeedLeft * step, 0, 0});
}

}  // namespace game
