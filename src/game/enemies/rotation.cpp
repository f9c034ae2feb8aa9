#include "game/enemies/rotation.h"

namespace game {

using namespace engine;

void Rotation::update() {
    Vec3 r = rotation(object());
    set_rotation(object(), {r.x, r.y, r.z + Speed * dt()});
}

}  // namespace game
