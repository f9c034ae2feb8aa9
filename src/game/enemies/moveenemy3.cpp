#include "game/enemies/moveenemy3.h"

namespace game {

using namespace engine;

void Moveenemy3::start() {
    // Group templates hold several of these; each flies on its own from the first frame.
    set_parent(object(), nullptr, true);
}

void Moveenemy3::update() {
    GameObject& self = object();
    Vec3 p = position(self);
    if (p.y <= 2.2f && !Once) {
        if (p.x > 0) Moveleft = true;
        else if (p.x < 0) Moveright = true;
        begin(Movedown());
        Once = true;
    }
    float step = Speed * dt();
    if (Moveright) translate(self, {step, -step, 0});
    else if (Moveleft) translate(self, {-step, -step, 0});
    else translate(self, {0, -step, 0});
}

Routine Moveenemy3::Movedown() {
    co_await wait(Timer);
    Moveleft = false;
    Moveright = false;
}

}  // namespace game
