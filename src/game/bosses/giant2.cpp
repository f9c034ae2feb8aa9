/*
 * Supplies the shots and muzzles of a turret boss and leaves the attack cycle to turret_step,
 * which gets two callables: a scattered pair and an exact shot from one or two guns. Hits go
 * through boss_hit, and the fatal one starts a chain of four routines, each beginning the next,
 * until the last pays the score and destroys the boss.
 */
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
    // The callables capture locals by reference, so they are valid only until update returns. Each
    // scattered call draws its own offset, so the two bullets of a pair spread independently.
    turret_step(*this, kShotgunInterval,
                [&] { scattered(1); scattered(2); },
                [&] { at(3); if (Gun2) at(5); });
}

void Giant2::LookAtTarget(const GameObject& targetTranform) { turret_look(*this, targetTranform); }

void Giant2::on_trigger_begin(GameObject& other) {
    BossHit hit = boss_hit(*this, other);
    if (hit == BossHit::None) return;
    if (hit == BossHit::Fatal) {
        turret_death_start(*this);
        begin(instantiatefire1());
    }
    begin(changecolor());
}

Routine Giant2::changecolor() { return end_hit_flash(*this); }

// The death chain: explosions at muzzles 1, 3, 2 and 4, then the boss pays and leaves.
Routine Giant2::instantiatefire1() { return boss_chain_link(*this, 0.1f, 1, [this] { begin(instantiatefire2()); }); }
Routine Giant2::instantiatefire2() { return boss_chain_link(*this, 0.15f, 3, [this] { begin(instantiatefire3()); }); }
Routine Giant2::instantiatefire3() { return boss_chain_link(*this, 0.15f, 2, [this] { begin(instantiatefire4()); }); }
// This link must stay last, since boss_pay_and_leave destroys the object the other links run on.
Routine Giant2::instantiatefire4() {
    return boss_chain_link(*this, 0.2f, 4, [this] {
        boss_pay_and_leave(object(), Manage.get(), Enemybox.get(), Showscore.get(), Score);
    });
}

}  // namespace game
