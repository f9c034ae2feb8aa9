#include "game/state/managelevel.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
constexpr Vec3 kBoxAt{0, 11, 0};
constexpr Vec3 kRightWaveAt{-6, -2, 0};
constexpr Vec3 kLeftWaveAt{6, -2, 0};
constexpr Vec3 kUpWaveAt{0, 11, 0};
constexpr int kWaveSize = 8;
constexpr float kWaveInterval = 0.5f;

// Stage arrays are read one past the current stage; a short array reads as empty slots.
TemplateRef slot(const std::vector<TemplateRef>& v, int i) {
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : TemplateRef{};
}

// One wave step. A wave whose stage has no template any more (it ran on into a stage with
// an empty slot) stops there instead of ticking on without anything to spawn.
template <class Reset>
void wave_step(bool running, float& timer, int& count, TemplateRef t, Vec3 at, Reset reset) {
    if (!running) return;
    timer += dt();
    if (timer < kWaveInterval) return;
    if (!t) { reset(); return; }
    spawn(t, at);
    count += 1;
    if (count >= kWaveSize) reset();
    timer = 0;
}
}  // namespace

void Managelevel::start() {
    Manage.set(find("Manage"));
    instantiatebonus();
    spawn(slot(Enemybox, Level), kBoxAt);
    start_waves();
}

void Managelevel::start_waves() {
    if (slot(Rightenemies, Level)) instantiatRight = true;
    if (slot(Leftenemies, Level)) instantiatLeft = true;
    if (slot(Upenemies, Level)) instantiatUp = true;
}

void Managelevel::drop_bonus() {
    int k = random_int(0, 3);
    float x = random_float(-4.0f, 4.0f);
    spawn(slot(Bonus, k), {x, 11.5f, 0});
}

void Managelevel::instantiatebonus() {
    Checkchance = random_int(0, 100);
    if (Checkchance > chance) return;
    drop_bonus();
}

void Managelevel::update() {
    if (AutoBonus) {
        Timer4 += dt();
        if (Timer4 >= AutoBonusTimer) {
            drop_bonus();
            Timer4 = 0;
        }
    }
    wave_step(instantiatRight, Timer1, Count1, slot(Rightenemies, Level), kRightWaveAt, [this] { resetrightenemies(); });
    wave_step(instantiatLeft, Timer2, Count2, slot(Leftenemies, Level), kLeftWaveAt, [this] { resetLeftenemies(); });
    wave_step(instantiatUp, Timer3, Count3, slot(Upenemies, Level), kUpWaveAt, [this] { resetUpenemies(); });
}

void Managelevel::Nextenemybox() {
    Level += 1;
    TemplateRef box = slot(Enemybox, Level);
    if (box) {
        spawn(box, kBoxAt);
        instantiatebonus();
    }
    start_waves();
    if (!box) {
        if (Manage) Manage->Endgame();
        destroy(object());
    }
}

void Managelevel::resetrightenemies() { Count1 = 0; instantiatRight = false; Timer1 = 0; }
void Managelevel::resetLeftenemies() { Count2 = 0; instantiatLeft = false; Timer2 = 0; }
void Managelevel::resetUpenemies() { Count3 = 0; instantiatUp = false; Timer3 = 0; }

}  // namespace game
