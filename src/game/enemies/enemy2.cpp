#include "game/enemies/enemy2.h"
#include "game/common/tags.h"
#include "game/state/barlife.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
constexpr Color kFlash{1, 1, 1, 10};
constexpr Color kNormal{1, 1, 1, 1};
constexpr float kFireCeiling = 7.5f;  // above this the raider is not on the field yet
constexpr float kFallOut = -11.5f;
}  // namespace

void Enemy2::start() {
    Showscore.set(find("Barlife"));
    Spr = object().component<SpriteRenderer>();
    Manage.set(find("Manage"));
}

void Enemy2::update() {
    GameObject& self = object();
    if (position(self).y <= kFallOut) destroy(self);
    if (position(self).y <= kFireCeiling) {
        timer += dt();
        if (timer >= Shottime) {
            Randomshot = float(random_int(0, 100));
            // A failed roll keeps the timer: the raider tries again next frame.
            if (Randomshot <= 50) {
                GameObject* m = target.get();
                Vec3 at = position(m ? *m : self);
                spawn(Bullet, {at.x, at.y, position(self).z});
                timer = 0;
            }
        }
    }
}

void Enemy2::on_trigger_begin(GameObject& other) {
    const Tags& t = tags();
    if (other.tag == t.Player) Collision += 4;
    else if (other.tag == t.Playerbullet1) Collision += 1;
    else if (other.tag == t.Playerrocket) Collision += 3;
    else return;

    if (Spr) Spr->set_color("_Color", kFlash);
    if (Collision >= Life) {
        // No once-only guard: a second fatal hit in the same frame pays again.
        spawn(Fire, position(object()));
        if (Manage) Manage->Score += Score;
        if (auto* bar = Showscore.get()) bar->ShowScore();
        destroy(object());
    }
    begin(changecolor());
}

Routine Enemy2::changecolor() {
    co_await wait(0.15f);
    if (Spr) Spr->set_color("_Color", kNormal);
}

}  // namespace game
