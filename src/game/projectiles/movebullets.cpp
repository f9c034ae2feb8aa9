#include "game/projectiles/movebullets.h"
#include <cmath>
#include "game/common/tags.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

// A scene without the state object (a test bench, a stray template) plays no bullet sounds.
bool Movebullets::sound_on() const {
    const game::Manage* m = Manage.get();
    return m && m->Sound == 0;
}

void Movebullets::start() {
    Manage.set(find("Manage"));
    Audio = object().component<AudioSource>();
    CollisionAudio.set(find("Collisionaudio"));
    if (sound_on() && Audio) Audio->play();
    spawn(Fire, position(object()));
    Vec3 r = rotation(object());
    set_rotation(object(), {r.x, r.y, Rotate});
    direction_ = {std::cos(Rotate * kDegToRad), std::sin(Rotate * kDegToRad)};
}

void Movebullets::update() {
    // By handle: the flight reads the bullet's placement, not the object.
    const Handle self = handle();
    float step = Speed * dt();
    translate(self, {direction_.x * step, direction_.y * step, 0});
    Vec3 p = position(self);
    if (p.y >= 7.5f || p.y <= -11 || p.x >= 5.5f || p.x <= -5.5f) {
        spawn(Fire, p);
        destroy(object());
    }
}

void Movebullets::consumed() {
    spawn(Fire, position(object()));
    if (sound_on()) {
        if (AudioSource* a = CollisionAudio.get()) a->play();
    }
    destroy(object());
}

void Movebullets::on_trigger_begin(GameObject& other) {
    if (other.tag == tags().Enemy && Playerbullet) consumed();
    if (other.tag == tags().Player && Enemybullet) consumed();
}

}  // namespace game
