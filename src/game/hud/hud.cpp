#include "game/hud/hud.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "game/bosses/giant1.h"
#include "game/bosses/giant2.h"
#include "game/bosses/giant3.h"
#include "game/common/prefs.h"
#include "game/player/player.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {

constexpr float kBossScan = 0.1f;   // seconds between looks for a boss while there is none

/// A boss's remaining health 0..1 and whether its death chain has begun; false if `o` is
/// not a boss.
template <class Boss>
bool read_boss(const GameObject& o, float& health, bool& dying) {
    const Boss* b = o.get<Boss>();
    if (!b) return false;
    health = b->Life > 0 ? std::clamp(1.0f - float(b->Collision) / float(b->Life), 0.0f, 1.0f) : 0.0f;
    dying = b->Once != 0;
    return true;
}

bool boss_state(const GameObject& o, float& health, bool& dying) {
    return read_boss<Giant1>(o, health, dying) || read_boss<Giant2>(o, health, dying) || read_boss<Giant3>(o, health, dying);
}

void set_alpha(TextLabel* t, float a) {
    if (t) t->color.a = std::clamp(a, 0.0f, 1.0f);
}

}  // namespace

Color Hud::life_colour(float life) {
    if (life < 25) return kLifeCritical;
    if (life < 50) return kLifeLow;
    return kLifeGood;
}

void Hud::start() {
    Manage.set(find("Manage"));
    game::Manage& m = *Manage.get();
    first_win_ = m.Level >= m.Lock;
    if (TextLabel* t = Levelbanner.get()) t->text = "LEVEL " + std::to_string(m.Level);
    if (GameObject* b = Bossbar.get()) set_active(*b, false);
    set_alpha(Warning.get(), 0);
    hinting_ = !prefs::on(prefs::Hinted);
    if (GameObject* h = Hint.get()) set_active(*h, hinting_);
    last_life_ = m.Life;
    handedness();
}

void Hud::update() {
    banners();
    boss();
    life_and_feedback();
    power();
    handedness();
    hint();
}

void Hud::banners() {
    banner_t_ += dt();
    // Full for most of the fly-in, then a short fade.
    set_alpha(Levelbanner.get(), banner_t_ < kBannerSeconds - 0.5f ? 1.0f : (kBannerSeconds - banner_t_) / 0.5f);
    if (warning_t_ < kWarningSeconds) {
        warning_t_ += dt();
        // Blinks: on for most of each third of a second.
        float phase = std::fmod(warning_t_, 0.33f);
        set_alpha(Warning.get(), warning_t_ >= kWarningSeconds ? 0.0f : phase < 0.24f ? 1.0f : 0.25f);
    }
}

void Hud::boss() {
    GameObject* b = boss_.get();
    if (!b) {
        if (GameObject* bar = Bossbar.get(); bar && bar->active()) set_active(*bar, false);
        scan_t_ += dt();
        if (scan_t_ < kBossScan) return;
        scan_t_ = 0;
        // Sized up front as the rockets' list is: a crowded screen must not grow it mid-level.
        static std::vector<GameObject*> enemies = [] {
            std::vector<GameObject*> v;
            v.reserve(512);
            return v;
        }();
        enemies.clear();
        find_all_with_tag("Enemy", enemies);
        float health;
        bool dying;
        for (GameObject* e : enemies)
            if (boss_state(*e, health, dying) && !dying) { b = e; break; }
        if (!b) return;
        boss_.set(b);
        boss_dying_ = false;
        warning_t_ = 0;
        if (GameObject* bar = Bossbar.get()) set_active(*bar, true);
    }
    float health = 0;
    bool dying = false;
    boss_state(*b, health, dying);
    if (GameObject* bar = Bossbar.get())
        if (bar->slider) bar->slider->value = dying ? 0.0f : health;
    if (dying && !boss_dying_) {
        boss_dying_ = true;
        if (prefs::on(prefs::Shake)) shake(0.3f, 1.5f);
    }
}

void Hud::life_and_feedback() {
    game::Manage& m = *Manage.get();
    float life = std::max(0.0f, m.Life);
    if (Slider* s = Lifebar.get()) s->fill = life_colour(life);
    if (TextLabel* t = Lifenumber.get()) t->text = std::to_string(int(std::ceil(life)));
    bool ship = m.Myplayer.get() != nullptr;
    // A hit is a drop of a whole life point or more in one frame; a laser's slow drain is not.
    if (ship && m.Life < last_life_ - 0.99f) {
        if (prefs::on(prefs::Shake)) shake(0.12f, 0.25f);
        vibrate(0.45f, 0.12f);
    }
    if (had_ship_ && !ship && m.End) {
        if (prefs::on(prefs::Shake)) shake(0.4f, 0.8f);
        vibrate(1.0f, 0.5f);
    }
    had_ship_ = ship;
    last_life_ = m.Life;
}

void Hud::power() {
    game::Manage& m = *Manage.get();
    GameObject* ship = m.Myplayer.get();
    const Player* p = ship ? ship->get<Player>() : nullptr;
    const char* what = !p ? nullptr : p->Star ? "STAR" : p->Rocket ? "ROCKETS" : p->barrage ? "BARRAGE" : nullptr;
    if (GameObject* timer = Powertimer.get()) {
        if (timer->active() != (what != nullptr)) set_active(*timer, what != nullptr);
        if (what && timer->slider) timer->slider->value = std::clamp(1.0f - p->ScoreTimer / 10.0f, 0.0f, 1.0f);
    }
    if (TextLabel* t = Powerlabel.get()) t->text = what ? what : "";
    if (TextLabel* t = Gunpips.get()) {
        int gun = std::clamp(m.Gun, 0, 3);
        std::string pips = "GUN ";
        for (int i = 1; i <= 3; ++i) pips += i <= gun ? "\u25CF" : "\u25CB";
        t->text = pips;
    }
}

void Hud::handedness() {
    int want = prefs::on(prefs::LeftHanded) ? 1 : 0;
    if (want == mirrored_) return;
    mirrored_ = want;
    for (ObjectRef& r : Mirror) {
        GameObject* o = r.get();
        if (!o) continue;
        o->set_local_x(-o->local_position().x);
        if (o->text) o->text->align = int8_t(-o->text->align);
    }
}

void Hud::hint() {
    if (!hinting_) return;
    game::Manage& m = *Manage.get();
    if (m.Move) {
        // The first drag (or steering key) answers the hint for good.
        hinting_ = false;
        prefs::set(prefs::Hinted, 1);
        if (GameObject* h = Hint.get()) set_active(*h, false);
        return;
    }
    hint_t_ += dt();
    if (GameObject* f = Hintfinger.get()) f->set_local_x(70.0f * std::sin(hint_t_ * 2.4f));
}

}  // namespace game
