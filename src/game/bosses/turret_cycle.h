#pragma once
// The per-frame step of the two turret bosses (Giant2, Giant3). They differ only in what a
// barrage volley and a shotgun volley spawn and how often the shotgun fires, so those come
// in as arguments; the clocks, flags and their order are shared here.
#include <cmath>
#include "engine/api.h"
#include "game/bosses/boss_common.h"

namespace game {

inline constexpr float kShotgunArm = 2.5f;  // seconds after a selection before the shotgun starts

template <class Boss, class BarrageVolley, class ShotgunVolley>
void turret_step(Boss& b, float shotgun_interval, BarrageVolley&& barrage_volley, ShotgunVolley&& shotgun_volley) {
    using namespace engine;
    GameObject& self = b.object();
    GameObject* ship = b.Manage ? b.Manage->Myplayer.get() : nullptr;
    // Out of this gate everything stands still, attacks under way included; a dying boss
    // (damage at Life) never fires again.
    if (!(position(self).y <= kBossFireCeiling) || !ship || b.Collision >= b.Life) return;
    b.LookAtTarget(*ship);

    float step = dt();
    b.timer += step;
    if (b.timer >= b.Shottime) {
        b.Randomshot = float(random_int(0, 100));
        if (b.Randomshot <= 50) {
            b.barrage = true;
        } else {
            b.ShotLaser = true;
            b.Onceshot = false;
        }
        b.timer = 0;
        b.Timer2 = 0;
    } else if (b.timer >= kShotgunArm) {
        b.Shotgun = true;
    }

    if (b.barrage) {
        b.Timer2 += step;
        b.barragetime += step;
        if (b.barragetime >= kBossBarrageInterval) {
            barrage_volley();
            b.barragetime = 0;
        }
        if (b.Timer2 >= kBossAttackTime) b.barrage = false;
    } else if (b.ShotLaser) {
        b.Timer2 += step;
        if (!b.Onceshot) {
            Vec3 m = boss_muzzle(b.targets, 0, self);
            GameObject* beam = boss_spawn(b.Laser, m.x, m.y, self);
            if (beam) set_parent(*beam, &self, true);  // the beam rides with the boss
            b.Output.set(beam);
            b.Onceshot = true;
        }
        if (b.Timer2 >= kBossAttackTime) b.ShotLaser = false;
    }

    // Timer3 is never reset: until it first reaches 1.5 the first shotgun period runs on
    // through the next selection; after that a period ends with its selection.
    if (b.Shotgun) {
        b.Shotguntimer += step;
        b.Timer3 += step;
        if (b.Timer3 >= kBossAttackTime) b.Shotgun = false;
        if (b.Shotguntimer >= shotgun_interval) {
            shotgun_volley();
            b.Shotguntimer = 0;
        }
    }
}

/// Turns the guns to face the target, measured from the boss's centre (not the guns').
template <class Boss>
void turret_look(Boss& b, const engine::GameObject& target) {
    using namespace engine;
    Vec3 d3 = position(target) - position(b.object());
    Vec2 d{d3.x, d3.y};
    float len = length(d);
    d = len <= 0.00001f ? Vec2{} : d * (1.0f / len);
    float a = std::atan2(d.y, d.x) * 57.29578f;
    if (GameObject* g = b.Gun.get()) set_rotation(*g, {0, 0, a});
    if (GameObject* g = b.Gun2.get()) set_rotation(*g, {0, 0, a});
}

/// Death start of a turret boss: the beam goes first, then as the first boss.
template <class Boss>
void turret_death_start(Boss& b) {
    using namespace engine;
    if (GameObject* beam = b.Output.get()) destroy(*beam);
    if (b.Spr) b.Spr->visible = false;
    if (GameObject* p = b.Myparents.get()) set_active(*p, false);
    spawn(b.Fire, position(b.object()));
}

}  // namespace game
