#pragma once
// What the three bosses share: the damage they take by tag, taking a hit, muzzle positions,
// and the explosions and last step of the death chain. The hit flash is the enemies' own.
#include <vector>
#include "engine/api.h"
#include "game/common/tags.h"
#include "game/enemies/enemy_hits.h"
#include "game/enemies/enemybox.h"
#include "game/state/barlife.h"
#include "game/state/manage.h"

namespace game {

inline constexpr float kBossFireCeiling = 7.5f;  // higher up, a boss is still coming in
inline constexpr float kBossAttackTime = 1.5f;   // a barrage, salvo or laser attack lasts this
inline constexpr float kBossBarrageInterval = 0.15f;

/// Damage a boss takes from a contact: a ramming ship hurts it no more than a bullet.
inline int boss_damage(const engine::GameObject& other) {
    const Tags& t = tags();
    if (other.tag == t.Player) return 1;
    if (other.tag == t.Playerbullet1) return 1;
    if (other.tag == t.Playerrocket) return 3;
    return 0;
}

/// World position of muzzle point `i`; the boss itself stands in for a missing one, so a
/// short `targets` list misplaces a shot rather than crashing.
inline engine::Vec3 boss_muzzle(const std::vector<engine::ObjectRef>& targets, size_t i, const engine::GameObject& self) {
    engine::GameObject* m = i < targets.size() ? targets[i].get() : nullptr;
    return engine::position(m ? *m : self);
}

/// Spawns `t` at (x, y, the boss's z) with no rotation.
inline engine::GameObject* boss_spawn(engine::TemplateRef t, float x, float y, const engine::GameObject& self) {
    return engine::spawn(t, {x, y, engine::position(self).z});
}

enum class BossHit { None, Hit, Fatal };

/// A contact on a boss: its damage and the hit flash; the first hit that reaches its life is
/// Fatal (and counted in `Once`), so the death starts once however many hits finish it.
template <class Boss>
BossHit boss_hit(Boss& b, const engine::GameObject& other) {
    int damage = boss_damage(other);
    if (damage == 0) return BossHit::None;
    b.Collision += damage;
    if (b.Spr) b.Spr->set_color("_Color", kHitFlash);
    if (b.Collision < b.Life || b.Once != 0) return BossHit::Hit;
    b.Once += 1;
    return BossHit::Fatal;
}

/// One explosion of the death chain, `Fire2` at muzzle point `muzzle`.
template <class Boss>
void boss_blast(Boss& b, size_t muzzle) {
    engine::Vec3 m = boss_muzzle(b.targets, muzzle, b.object());
    boss_spawn(b.Fire2, m.x, m.y, b.object());
}

/// One link of the death chain: after `delay` seconds an explosion at `muzzle`, then `next`
/// (which begins the following link, or ends the boss).
template <class Boss, class Next>
engine::Routine boss_chain_link(Boss& b, float delay, size_t muzzle, Next next) {
    co_await engine::wait(delay);
    boss_blast(b, muzzle);
    next();
}

/// The end of a death chain: pay, report to the box, show the score, leave. The score is
/// paid only here, so a boss that dies pays once however many hits finished it.
inline void boss_pay_and_leave(engine::GameObject& self, Manage* manage, Enemybox* box, Barlife* bar, int score) {
    if (manage) manage->Score += score;
    if (box) box->Checkmyenemy();
    if (bar) bar->ShowScore();
    engine::destroy(self);
}

}  // namespace game
