#pragma once
// What the three bosses share: the damage they take by tag, the hit-flash colours, muzzle
// positions, and the last step of the death chain.
#include <vector>
#include "engine/api.h"
#include "game/common/tags.h"
#include "game/enemies/enemybox.h"
#include "game/state/barlife.h"
#include "game/state/manage.h"

namespace game {

inline constexpr engine::Color kBossFlash{1, 1, 1, 10};
inline constexpr engine::Color kBossNormal{1, 1, 1, 1};
inline constexpr float kBossFireCeiling = 7.5f;  // higher up, a boss is still coming in
inline constexpr float kBossFlashTime = 0.15f;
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

/// The end of a death chain: pay, report to the box, show the score, leave. The score is
/// paid only here, so a boss that dies pays once however many hits finished it.
inline void boss_pay_and_leave(engine::GameObject& self, Manage* manage, Enemybox* box, Barlife* bar, int score) {
    if (manage) manage->Score += score;
    if (box) box->Checkmyenemy();
    if (bar) bar->ShowScore();
    engine::destroy(self);
}

}  // namespace game
