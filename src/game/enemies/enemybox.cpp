#include "game/enemies/enemybox.h"
#include "game/enemies/sweep.h"
#include "game/state/managelevel.h"

namespace game {

using namespace engine;

void Enemybox::start() {
    Managelevel.set(find("Managelevel"));
    Movedown = true;
    Left = true;
    Right = false;
}

void Enemybox::update() {
    GameObject& self = object();
    float step = dt();
    if (position(self).y < -3) {
        Movedown = false;
    } else if (Movedown) {
        translate(self, {0, -Speeddown * step, 0});
        return;
    }
    if (position(self).x >= PositionX) { Left = true; Right = false; }
    if (position(self).x <= -PositionX) { Left = false; Right = true; }
    SpeedRight = sweep_speed(SpeedRight, Right, Speed, step);
    translate(self, {SpeedRight * step, 0, 0});
    SpeedLeft = sweep_speed(SpeedLeft, Left, Speed, step);
    translate(self, {-SpeedLeft * step, 0, 0});
}

void Enemybox::Checkmyenemy() {
    Number += 1;
    if (Number != numberofenemies) return;
    if (auto* d = Managelevel.get()) d->Nextenemybox();
    destroy(object());
}

}  // namespace game
