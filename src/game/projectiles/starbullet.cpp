#include "game/projectiles/starbullet.h"
#include "game/common/tags.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

void Starbullet::start() {
    Manage.set(find(tags().Manage));
    begin(bullets());
    Audio = object().component<AudioSource>();
    const game::Manage* m = Manage.get();
    if (m && m->Sound == 0 && Audio) Audio->play();
}

void Starbullet::update() {
    // Straight up in world space, whatever the spread's own rotation.
    translate(object(), {0, Speed * dt(), 0});
}

void Starbullet::burst() {
    GameObject& self = object();
    // The timer and a contact (or two enemies at once) can land in the same frame, before
    // the removal takes effect: the spread still bursts only once.
    if (self.destroyed()) return;
    Vec3 at = position(self);
    spawn(Fire, at);
    for (TemplateRef b : Bullet) spawn(b, at);
    destroy(self);
}

Routine Starbullet::bullets() {
    co_await wait(0.25f);
    burst();
}

void Starbullet::on_trigger_begin(GameObject& other) {
    if (other.tag == tags().Enemy) burst();
}

}  // namespace game
