/*
 * Drives a turret boss whose paired shots use a separate template for each side and whose guns
 * launch rockets. Each frame update hands these two firing actions to turret_step, which works on
 * the boss's own fields. Contacts are scored by boss_hit, and the fatal one sets off the
 * explosions that end in payment and removal.
 */
#include "game/bosses/giant3.h"
#include "game/bosses/turret_cycle.h"

namespace game {

using namespace engine;

namespace {
constexpr float kShotgunInterval = 0.3f;
}  // namespace

void Giant3::start() {
    Manage.set(find("Manage"));
    Showscore.set(find("Barlife"));
    Spr = object().component<SpriteRenderer>();
    set_parent(object(), nullptr, true);  // the box sweeps on without us
    Enemybox.set(Mymanage.get());
}

void Giant3::update() {
    GameObject& self = object();
    auto scattered = [&](TemplateRef t, size_t muzzle) {
        Vec3 m = boss_muzzle(targets, muzzle, self);
        boss_spawn(t, m.x + random_float(-0.3f, 0.3f), m.y, self);
    };
    auto rocket = [&](size_t muzzle) {
        Vec3 m = boss_muzzle(targets, muzzle, self);
        boss_spawn(Rocket, m.x, m.y, self);
    };
    // Muzzle 1 fires Bulletright and muzzle 2 Bulletleft, so the order of targets matters. Muzzle
    // 5 is used only when Gun2 is set.
    turret_step(*this, kShotgunInterval,
                [&] { scattered(Bulletright, 1); scattered(Bulletleft, 2); },
                [&] { rocket(3); if (Gun2) rocket(5); });
}

void Giant3::LookAtTarget(const GameObject& targetTranform) { turret_look(*this, targetTranform); }

void Giant3::on_trigger_begin(GameObject& other) {
    BossHit hit = boss_hit(*this, other);
    if (hit == BossHit::None) return;
    // Fatal comes at most once: at Life 100 and Collision 98, a rocket's 3 gives 101 and starts
    // the chain, and later contacts only flash.
    if (hit == BossHit::Fatal) {
        turret_death_start(*this);
        begin(instantiatefire1());
    }
    begin(changecolor());
}

Routine Giant3::changecolor() { return end_hit_flash(*this); }

// The death chain: explosions at muzzles 1, 3, 2 and 4, then the boss pays and leaves.
Routine Giant3::instantiatefire1() { return boss_chain_link(*this, 0.1f, 1, [this] { begin(instantiatefire2()); }); }
Routine Giant3::instantiatefire2() { return boss_chain_link(*this, 0.15f, 3, [this] { begin(instantiatefire3()); }); }
Routine Giant3::instantiatefire3() { return boss_chain_link(*this, 0.15f, 2, [this] { begin(instantiatefire4()); }); }
Routine Giant3::instantiatefire4() {
    return boss_chain_link(*this, 0.2f, 4, [this] {
        boss_pay_and_leave(object(), Manage.get(), Enemybox.get(), Showscore.get(), Score);
    });
}

}  // namespace game
