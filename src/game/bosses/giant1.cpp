/*
 * Runs a boss that picks a barrage or a rocket salvo at random each time its timer fills, and that
 * dies through a chain of timed routines. The update first decides whether to start an attack,
 * then advances the one in progress; both attacks share Timer2 for their length and barragetime
 * for the gap between shots. Contacts add to Collision, which stops new attacks once it reaches
 * Life.
 */
#include "game/bosses/giant1.h"
#include "game/bosses/boss_common.h"

namespace game {

using namespace engine;

namespace {
constexpr float kRocketInterval = 0.3f;
}  // namespace

void Giant1::start() {
    Manage.set(find("Manage"));
    Showscore.set(find("Barlife"));
    Spr = object().component<SpriteRenderer>();
    set_parent(object(), nullptr, true);  // the box sweeps on without us
    Enemybox.set(Mymanage.get());
}

GameObject* Giant1::ship() const {
    // The member named Manage hides the class inside this scope, so the type needs its game::
    // prefix.
    const game::Manage* m = Manage.get();
    return m ? m->Myplayer.get() : nullptr;
}

void Giant1::update() {
    GameObject& self = object();
    float step = dt();
    // This gate holds back only the choice of a new attack; one already under way runs on below.
    if (position(self).y <= kBossFireCeiling && ship() && Collision < Life) {
        timer += step;
        if (timer >= Shottime) {
            Randomshot = float(random_int(0, 100));
            if (Randomshot <= 50) barrage = true;
            else ShotRockets = true;
            timer = 0;
            Timer2 = 0;
        }
    }
    // One attack a frame, the barrage first: a salvo chosen during a barrage waits behind it.
    if (barrage) {
        Timer2 += step;
        barragetime += step;
        if (barragetime >= kBossBarrageInterval) {
            Vec3 m = boss_muzzle(targets, 0, self);
            boss_spawn(Bullet, m.x + random_float(-0.3f, 0.3f), m.y, self);
            // Restarting from zero drops the overshoot, so gaps round up to whole frames: with
            // steps of 0.1 s, a shot leaves every 0.2 s.
            barragetime = 0;
        }
        if (Timer2 >= kBossAttackTime) barrage = false;
        return;
    }
    if (ShotRockets) {
        Timer2 += step;
        barragetime += step;
        if (barragetime >= kRocketInterval) {
            // Without a ship barragetime keeps its value, so a rocket leaves on the first frame
            // the ship is back, if the salvo still lasts.
            if (GameObject* s = ship()) {
                fire_rocket(*s);
                barragetime = 0;
            }
        }
        if (Timer2 >= kBossAttackTime) ShotRockets = false;
    }
}

// Launchers on the ship's side of the boss: the pair's first element sets the height.
void Giant1::fire_rocket(const GameObject& s) {
    GameObject& self = object();
    bool above = position(s).y >= position(self).y;
    size_t k = size_t(above ? random_int(3, 4) : random_int(1, 2));
    float x = boss_muzzle(targets, k, self).x;
    float y = boss_muzzle(targets, above ? 3 : 1, self).y;
    boss_spawn(Rocket, x, y, self);
}

void Giant1::on_trigger_begin(GameObject& other) {
    BossHit hit = boss_hit(*this, other);
    if (hit == BossHit::None) return;
    if (hit == BossHit::Fatal) {
        // The boss is only hidden here, because the death routines still need the object and its
        // muzzles.
        if (Spr) Spr->visible = false;
        if (GameObject* p = Myparents.get()) set_active(*p, false);
        spawn(Fire, position(object()));
        begin(instantiatefire1());
    }
    begin(changecolor());
}

Routine Giant1::changecolor() { return end_hit_flash(*this); }

// The death chain: explosions at muzzles 1, 3, 2 and 4, then the boss pays and leaves.
Routine Giant1::instantiatefire1() { return boss_chain_link(*this, 0.1f, 1, [this] { begin(instantiatefire2()); }); }
Routine Giant1::instantiatefire2() { return boss_chain_link(*this, 0.15f, 3, [this] { begin(instantiatefire3()); }); }
Routine Giant1::instantiatefire3() { return boss_chain_link(*this, 0.15f, 2, [this] { begin(instantiatefire4()); }); }
// The delays add up, so the boss pays and is destroyed about 0.6 s after the fatal hit.
Routine Giant1::instantiatefire4() {
    return boss_chain_link(*this, 0.2f, 4, [this] {
        boss_pay_and_leave(object(), Manage.get(), Enemybox.get(), Showscore.get(), Score);
    });
}

}  // namespace game
