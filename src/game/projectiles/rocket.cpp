#include "game/projectiles/rocket.h"
#include <cmath>
#include "game/common/tags.h"
#include "game/projectiles/aim.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
std::vector<GameObject*>& enemies_scratch() {
    // Shared and sized up front: launching a rocket must not allocate in steady play.
    static std::vector<GameObject*> v = [] {
        std::vector<GameObject*> r;
        r.reserve(512);
        return r;
    }();
    return v;
}
}  // namespace

bool Rocket::sound_on() const {
    const game::Manage* m = Manage.get();
    return m && m->Sound == 0;
}

void Rocket::start() {
    Manage.set(find(tags().Manage));
    Audio = object().component<AudioSource>();
    Audio2.set(find("Rocketaudio"));
    if (sound_on() && Audio) Audio->play();
    spawn(firstfire, position(object()));
    begin(Dest());
    if (Playerrocket) {
        if (enemyrocket) return;  // both sides at once: a dumb rocket, no target and no boost
        begin(Changespeed());
        std::vector<GameObject*>& found = enemies_scratch();
        find_all_with_tag(name_text(tags().Enemy), found);
        if (!found.empty()) Target.set(found.back());
        found.clear();
        if (GameObject* t = Target.get()) LookAtTarget(*t);
        else set_rotation(object(), {0, 0, 90});
    } else if (enemyrocket) {
        if (GameObject* p = find("Player")) Target.set(p);
        if (GameObject* t = Target.get()) LookAtTarget(*t);
        else set_rotation(object(), {0, 0, 270});
        begin(Movedown());
    }
}

void Rocket::LookAtTarget(const GameObject& targetTranform) {
    set_rotation(object(), {0, 0, heading_toward(position(object()), position(targetTranform))});
}

void Rocket::update() {
    GameObject& self = object();
    float heading = rotation(self).z * kDegToRad;
    float step = Speed * dt();
    translate(self, {std::cos(heading) * step, std::sin(heading) * step, 0});
    bool homing = (Playerrocket && !enemyrocket) || (enemyrocket && !Playerrocket && !Direction);
    if (!homing) return;
    if (GameObject* t = Target.get()) LookAtTarget(*t);
}

void Rocket::explode() {
    GameObject& self = object();
    spawn(LastFire, position(self));
    destroy(self);
}

void Rocket::on_trigger_begin(GameObject& other) {
    if (other.tag == tags().Enemy && Playerrocket) explode();
    if (other.tag == tags().Player && enemyrocket) explode();
}

Routine Rocket::Dest() {
    co_await wait(Blasttime);
    explode();
}

void Rocket::boost() {
    if (sound_on()) {
        if (AudioSource* a = Audio2.get()) a->play();
    }
    spawn(firstfire, position(object()));
    Direction = true;
    Speed += 10;
}

Routine Rocket::Changespeed() {
    co_await wait(0.6f);
    boost();
}

Routine Rocket::Movedown() {
    co_await wait(0.6f);
    boost();
}

}  // namespace game
