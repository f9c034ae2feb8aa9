#include "game/enemies/enemy.h"
#include "game/enemies/enemy_hits.h"
#include "game/common/tags.h"
#include "game/enemies/enemybox.h"
#include "game/state/barlife.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
constexpr float kBarrageInterval = 0.2f;
}  // namespace

void Enemy::start() {
    Manage.set(find(tags().Manage));
    Showscore.set(find("Barlife"));
    Spr = object().component<SpriteRenderer>();
    if (Randomfire) Shottime = random_float(2.5f, 4.0f);
    Enemybox.set(Mymanage.get());
}

GameObject* Enemy::spawn_at(TemplateRef t, size_t muzzle, Vec2 jitter) {
    GameObject* m = muzzle < targets.size() ? targets[muzzle].get() : nullptr;
    Vec3 at = position(m ? *m : object());
    return spawn(t, {at.x + jitter.x, at.y + jitter.y, position(object()).z});
}

// First matching row wins; each row fires only templates it has checked are set.
void Enemy::fire() {
    if (Bullet && !Bullet2 && !Bullet3) {
        spawn_at(Bullet, 0);
    } else if (Bullet && Bullet2 && !Bullet3) {
        spawn_at(Bullet, 0);
        spawn_at(Bullet2, 1);
    } else if (Bullet && Bullet2 && Bullet3) {
        spawn_at(Bullet, 0);
        spawn_at(Bullet2, 1);
        spawn_at(Bullet3, 2);
    } else if (!Bullet && Bullet2 && !Bullet3) {
        spawn_at(Bullet2, 0);
        begin(Shot2());
    } else if (!Bullet && !Bullet2 && Bullet3) {
        Timer2 = 0;
        barrage = true;
    } else if (!Bullet && !Bullet2 && !Bullet3 && Laser) {
        if (GameObject* beam = spawn_at(Laser, 0)) {
            set_parent(*beam, &object(), true);  // the beam rides with the gunner
            Output.set(beam);
        }
    }
}

Routine Enemy::Shot2() {
    co_await wait(0.2f);
    spawn_at(Bullet2, 0);
}

void Enemy::update() {
    GameObject& self = object();
    if (position(self).y <= kEnemyFireCeiling) {
        timer += dt();
        if (timer >= Shottime) {
            Randomshot = float(random_int(0, 100));
            if (Randomshot <= 50) fire();
            timer = 0;
        }
    }
    if (barrage) {
        Timer2 += dt();
        Barragetime += dt();
        if (Barragetime >= kBarrageInterval) {
            spawn_at(Bullet3, 0, {random_float(-0.3f, 0.3f), random_float(-0.05f, 0.2f)});
            Barragetime = 0;
        }
        if (Timer2 >= Shottime - 1) barrage = false;
    }
    if (position(self).y <= kEnemyFallOut) {
        report();
        destroy(self);
    }
}

// Wave enemies belong to no box: they pay like gunners but have nobody to report to.
// A gunner empties its slot once, even when it falls out and takes a fatal hit in one frame
// (it is removed only at the end of the frame, so the hit still reaches it).
void Enemy::report() {
    if (reported_) return;
    reported_ = true;
    if (auto* box = Enemybox.get()) box->Checkmyenemy();
}

void Enemy::on_trigger_begin(GameObject& other) {
    int damage = hit_damage(other);
    if (damage == 0) return;
    Collision += damage;

    if (Spr) Spr->set_color("_Color", kHitFlash);
    if (Collision >= Life) {
        spawn(Fire, position(object()));
        if (Once == 0) {
            if (Manage) Manage->Score += Score;
            if (auto* bar = Showscore.get()) bar->ShowScore();
            report();
            Once += 1;
        }
        destroy(object());
    }
    begin(changecolor());
}

Routine Enemy::changecolor() { return end_hit_flash(*this); }

}  // namespace game
