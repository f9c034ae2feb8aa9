#include "game/enemies/moveenemy2.h"
#include <algorithm>
#include <string>

namespace game {

using namespace engine;

namespace {
constexpr size_t kSlots = MoveEnemy2::kWaypointSlots;
const std::string& waypoint_name(size_t i) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(kSlots);
        for (size_t k = 1; k < kSlots; ++k) n[k] = "Targetposition" + std::to_string(k);
        return n;
    }();
    return names[i];
}
}  // namespace

void MoveEnemy2::start() {
    // A template that gives fewer slots still gets all of them rather than writing past the end.
    if (Targetposition.size() < kSlots) Targetposition.resize(kSlots);
    for (size_t i = 1; i < kSlots; ++i) Targetposition[i].set(find(waypoint_name(i)));
    begin(Moveoutnow());
    if (Timetomove != 0) begin(Movenow());
    else break_away();
}

void MoveEnemy2::break_away() {
    direction = random_int(1, 20);
    set_parent(object(), nullptr, true);
    Move = true;
}

void MoveEnemy2::update() {
    if (!Move) return;
    GameObject& self = object();
    GameObject* goal = direction >= 0 && size_t(direction) < Targetposition.size() ? Targetposition[size_t(direction)].get() : nullptr;
    // Leaving eases twice as eagerly as roaming; neither quite arrives.
    float f = std::min((Moveout ? 1.0f : 0.5f) * dt(), 1.0f);
    if (goal) {
        Vec3 own = position(self);
        set_position(self, own + (position(*goal) - own) * f);
    }
    if (Moveout) return;
    Timer += dt();
    if (Timer >= Resettimer) {
        direction = random_int(1, 20);
        Timer = 0;
    }
}

Routine MoveEnemy2::Movenow() {
    co_await wait(Timetomove);
    break_away();
}

Routine MoveEnemy2::Moveoutnow() {
    co_await wait(Timetomoveout);
    direction = random_int(21, 24);
    Moveout = true;
}

}  // namespace game
