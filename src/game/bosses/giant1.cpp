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
    const game::Manage* m = Manage.get();
    return m ? m->Myplayer.get() : nullptr;
}

void Giant1::update() {
    GameObject& self = object();
    float step = dt();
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
            barragetime = 0;
        }
        if (Timer2 >= kBossAttackTime) barrage = false;
        return;
    }
    if (ShotRockets) {
        Timer2 += step;
        barragetime += step;
        if (barragetime >= kRocketInterval) {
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
        if (Spr) Spr->visible = false;
        if (GameObject* p = Myparents.get()) set_active(*p, false);
        spawn(Fire, position(object()));
        begin(instantiatefire1());
    }
    begin(changecolor());
}

Routine Giant1::changecolor() { return end_hit_flash(*this); }

Routine Giant1::instantiatefire1() {
    co_await wait(0.1f);
    boss_blast(*this, 1);
    begin(instantiatefire2());
}

Routine Giant1::instantiatefire2() {
    co_await wait(0.15f);
    boss_blast(*this, 3);
    begin(instantiatefire3());
}

Routine Giant1::instantiatefire3() {
    co_await wait(0.15f);
    boss_blast(*this, 2);
    begin(instantiatefire4());
}

Routine Giant1::instantiatefire4() {
    co_await wait(0.2f);
    boss_blast(*this, 4);
    boss_pay_and_leave(object(), Manage.get(), Enemybox.get(), Showscore.get(), Score);
}

}  // namespace game
