#include "game/enemies/movedown.h"
#include "game/common/tags.h"

namespace game {

using namespace engine;

void Movedown::start() { set_parent(object(), nullptr, true); }

void Movedown::update() { translate(object(), {0, -Speed * dt(), 0}); }

void Movedown::on_trigger_begin(GameObject& other) {
    if (other.tag != tags().Player || !Score) return;
    spawn(Particle, position(object()));
    destroy(object());
}

}  // namespace game
