#pragma once
// What the enemies that the player shoots down share: the damage each kind of contact does,
// the hit flash, the fire roll of flyers and raiders, and their unguarded death.
#include "engine/api.h"
#include "game/common/tags.h"
#include "game/state/barlife.h"
#include "game/state/manage.h"

namespace game {

inline constexpr engine::Color kHitFlash{1, 1, 1, 10};
inline constexpr engine::Color kHitNormal{1, 1, 1, 1};
inline constexpr float kHitFlashTime = 0.15f;
inline constexpr float kEnemyFireCeiling = 7.5f;  // above this an enemy is still coming in
inline constexpr float kEnemyFallOut = -11.5f;

/// Damage a contact does to an enemy: a ramming ship 4, a bullet 1, a rocket 3; 0 = no hit.
inline int hit_damage(const engine::GameObject& other) {
    const Tags& t = tags();
    if (other.tag == t.Player) return 4;
    if (other.tag == t.Playerbullet1) return 1;
    if (other.tag == t.Playerrocket) return 3;
    return 0;
}

/// The end of one hit flash, begun by every hit: the colour comes back 0.15 s after it.
template <class E>
engine::Routine end_hit_flash(E& e) {
    co_await engine::wait(kHitFlashTime);
    if (e.Spr) e.Spr->set_color("_Color", kHitNormal);
}

/// The fire roll of flyers and raiders: once on the field, every `interval` a roll of at most
/// 50 fires `Bullet` from muzzle `target`; a failed roll keeps the timer, so it tries again
/// next frame.
template <class E>
void fire_on_beat(E& e, float interval) {
    engine::GameObject& self = e.object();
    if (engine::position(self).y > kEnemyFireCeiling) return;
    e.timer += engine::dt();
    if (e.timer < interval) return;
    e.Randomshot = float(engine::random_int(0, 100));
    if (e.Randomshot > 50) return;
    engine::GameObject* m = e.target.get();
    engine::Vec3 at = engine::position(m ? *m : self);
    engine::spawn(e.Bullet, {at.x, at.y, engine::position(self).z});
    e.timer = 0;
}

/// A contact on a flyer or raider: damage, flash and, at its life, the death. There is no
/// once-only guard, so a second fatal hit in the same frame pays again. Returns whether it
/// was a hit at all (the caller then begins its end-of-flash routine).
template <class E>
bool hit_unguarded(E& e, const engine::GameObject& other) {
    int damage = hit_damage(other);
    if (damage == 0) return false;
    e.Collision += damage;
    if (e.Spr) e.Spr->set_color("_Color", kHitFlash);
    if (e.Collision >= e.Life) {
        engine::spawn(e.Fire, engine::position(e.object()));
        if (e.Manage) e.Manage->Score += e.Score;
        if (auto* bar = e.Showscore.get()) bar->ShowScore();
        engine::destroy(e.object());
    }
    return true;
}

}  // namespace game
