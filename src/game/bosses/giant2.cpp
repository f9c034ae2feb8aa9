#include "game/bosses/giant2.h"
#include "game/bosses/turret_cycle.h"

namespace game {

using namespace engine;

namespace {
constexpr float kShotgunInterval = 0.1f;
}  // namespace

void Giant2::start() {
    Manage.set(find("Manage"));
    Showscore.set(find("Barlife"));
    Spr = object().component<SpriteRenderer>();
    set_parent(object(), nullptr, true);  // the box sweeps on without us
    Enemybox.set(Mymanage.get());
}

void Giant2::update() {
    GameObject& self = object();
    auto scattered = [&](size_t muzzle) {
        Vec3 m = boss_muzzle(targets, muzzle, self);
        boss_spawn(Bullet, m.x + random_float(-0.3f, 0.3f), m.y, self);
    };
    auto at = [&](size_t muzzle) {
        Vec3 m = boss_muzzle(targets, muzzle, self);
        boss_spawn(Bullet2, m.x, m.y, self);
    };
    turret_step(*this, kShotgunInterval,
                [&] { scattered(1); scattered(2); },
                [&] { at(3); if (Gun2) at(5); });
}

void Giant2::LookAtTarget(const GameObject& targetTranform) { turret_look(*this, targetTranform); }

void Giant2::on_trigger_begin(GameObject& other) {
    int damage = boss_damage(other);
    if (damage == 0) return;
    Collision += damage;
    if (Spr) Spr->set_color("_Color", kBossFlash);
    if (Collision >= Life && Once == 0) {
        turret_death_start(*this);
        begin(instantiatefire1());
        Once += 1;
    }
    begin(changecolor());
}

Routine Giant2::changecolor() {
    co_await wait(kBossFlashTime);
    if (Spr) Spr->set_color("_Color", kBossNormal);
}

void Giant2::blast(size_t muzzle) {
    Vec3 m = boss_muzzle(targets, muzzle, object());
    boss_spawn(Fire2, m.x, m.y, object());
}

Routine Giant2::instantiatefire1() {
    co_await wait(0.1f);
    blast(1);
    begin(instantiatefire2());
}

Routine Giant2::instantiatefire2() {
    co_await wait(0.15f);
    blast(3);
    begin(instantiatefire3());
}

Routine Giant2::instantiatefire3() {
    co_await wait(0.15f);
    blast(2);
    begin(instantiatefire4());
}

Routine Giant2::instantiatefire4() {
    co_await wait(0.2f);
    blast(4);
    boss_pay_and_leave(object(), Manage.get(), Enemybox.get(), Showscore.get(), Score);
}

}  // namespace game
