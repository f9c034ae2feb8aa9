#include "game/projectiles/movebullets.h"
#include <cmath>
#include "game/common/tags.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

static_assert(sizeof(Movebullets) <= 64, "a pooled bullet takes one cache line");

namespace {
Handle handle_of(const GameObject* o) { return o ? o->self : Handle{}; }
}  // namespace

// A scene without the state object (a test bench, a stray template) plays no bullet sounds.
bool Movebullets::sound_on() const {
    const GameObject* o = Engine::current().world().get(manage_);
    const game::Manage* m = o ? o->get<game::Manage>() : nullptr;
    return m && m->Sound == 0;
}

void Movebullets::start() {
    manage_ = handle_of(find(tags().Manage));
    collision_audio_ = handle_of(find(tags().Collisionaudio));
    AudioSource* audio = object().component<AudioSource>();
    if (sound_on() && audio) audio->play();
    spawn(Fire, position(object()));
    Vec3 r = rotation(object());
    set_rotation(object(), {r.x, r.y, Rotate});
    direction_ = {std::cos(Rotate * kDegToRad), std::sin(Rotate * kDegToRad)};
}

void Movebullets::update() {
    // By handle: the flight reads the bullet's placement, not the object.
    const Handle self = handle();
    float step = Speed * dt();
    const Vec3 p = translate(self, {direction_.x * step, direction_.y * step, 0});
    if (p.y >= 7.5f || p.y <= -11 || p.x >= 5.5f || p.x <= -5.5f) {
        spawn(Fire, p);
        destroy(self);
    }
}

void Movebullets::consumed() {
    spawn(Fire, position(object()));
    if (sound_on()) {
        GameObject* o = Engine::current().world().get(collision_audio_);
        if (AudioSource* a = o ? o->component<AudioSource>() : nullptr) a->play();
    }
    destroy(handle());
}

void Movebullets::on_trigger_begin(GameObject& other) {
    if (other.tag == tags().Enemy && Playerbullet) consumed();
    if (other.tag == tags().Player && Enemybullet) consumed();
}

}  // namespace game
