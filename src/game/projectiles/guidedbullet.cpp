#include "game/projectiles/guidedbullet.h"
#include <cmath>
#include "game/common/tags.h"
#include "game/projectiles/aim.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

void Guidedbullet::start() {
    GameObject& self = object();
    Manage.set(find(tags().Manage));
    Audio = self.component<AudioSource>();
    if (const game::Manage* m = Manage.get(); m && m->Sound == 0 && Audio) Audio->play();
    // Only a pure enemy shot aims; anything else flies along the rotation it was spawned with.
    if (enemybullet && !playerbullet) {
        if (GameObject* ship = find("Player")) {
            Target.set(ship);
            LookAtTarget(*ship);
        } else {
            set_rotation(self, {0, 0, 270});
        }
    }
    spawn(firstfire, position(self));
    float heading = rotation(self).z * kDegToRad;
    direction_ = {std::cos(heading), std::sin(heading)};
}

void Guidedbullet::LookAtTarget(const GameObject& targetTranform) {
    set_rotation(object(), {0, 0, heading_toward(position(object()), position(targetTranform))});
}

void Guidedbullet::update() {
    GameObject& self = object();
    float step = Speed * dt();
    translate(self, {direction_.x * step, direction_.y * step, 0});
    // Aimed shots climb as well as fall, so the top limit sits above the field, not at its edge.
    Vec3 p = position(self);
    if (p.x >= 5.5f || p.x <= -5.5f || p.y >= 12 || p.y <= -11) destroy(self);
}

void Guidedbullet::hit() {
    spawn(Lastfire, position(object()));
    destroy(object());
}

void Guidedbullet::on_trigger_begin(GameObject& other) {
    if (other.tag == tags().Enemy && playerbullet) hit();
    if (other.tag == tags().Player && enemybullet) hit();
}

}  // namespace game
