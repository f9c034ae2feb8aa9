#include "game/enemies/moveenemy1.h"
#include "game/enemies/enemy_hits.h"
#include <algorithm>
#include "game/common/tags.h"
#include "game/state/barlife.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
constexpr float kShotInterval = 2.5f;
// Left path, right path, then the exits, by waypoint name.
constexpr const char* kWaypoints[] = {"Targetposition11", "Targetposition2", "Targetposition10",
                                      "Targetposition15", "Targetposition4", "Targetposition6",
                                      "Targetposition21", "Targetposition22", "Targetposition23",
                                      "Targetposition24"};
constexpr size_t kSlots = std::size(kWaypoints);
static_assert(kSlots == MoveEnemy1::kWaypointSlots);
}  // namespace

void MoveEnemy1::start() {
    Showscore.set(find("Barlife"));
    Spr = object().component<SpriteRenderer>();
    Manage.set(find(tags().Manage));
    // A template that gives fewer slots still gets all ten rather than writing past the end.
    if (Targetposition.size() < kSlots) Targetposition.resize(kSlots);
    for (size_t i = 0; i < kSlots; ++i) Targetposition[i].set(find(kWaypoints[i]));
    if (position(object()).x < 0) {
        direction = 0;
        begin(Changeparent1());
    }
    if (position(object()).x > 0) {
        direction = 3;
        begin(Changeparent4());
    }
}

GameObject* MoveEnemy1::waypoint() const {
    return direction >= 0 && size_t(direction) < Targetposition.size() ? Targetposition[size_t(direction)].get() : nullptr;
}

void MoveEnemy1::update() {
    GameObject& self = object();
    if (position(self).y <= kEnemyFallOut) destroy(self);
    // Upright whatever the waypoint it hangs on is doing.
    set_rotation(self, {0, 0, 0});

    GameObject* goal = waypoint();
    if (Moveout) {
        if (!self.parent().null()) set_parent(self, nullptr, true);
        if (goal) {
            Vec3 own = position(self);
            set_position(self, own + (position(*goal) - own) * std::min(0.5f * dt(), 1.0f));
        }
    } else if (goal && self.parent() != goal->self) {
        // Riding a waypoint: its own motion carries the flyer. Re-parenting to the one it
        // already hangs on would change nothing, so only a change of waypoint does it.
        set_parent(self, goal, true);
    }

    fire_on_beat(*this, kShotInterval);
}

void MoveEnemy1::on_trigger_begin(GameObject& other) {
    if (hit_unguarded(*this, other)) begin(changecolor());
}

Routine MoveEnemy1::Changeparent1() {
    co_await wait(4.5f);
    begin(Changeparent2());
    direction = 1;
}

Routine MoveEnemy1::Changeparent2() {
    co_await wait(4.2f);
    begin(Changeparent3());
    direction = 2;
}

Routine MoveEnemy1::Changeparent3() {
    co_await wait(7.0f);
    direction = random_int(6, 9);
    Moveout = true;
}

Routine MoveEnemy1::Changeparent4() {
    co_await wait(4.5f);
    direction = 4;
    begin(Changeparent5());
}

Routine MoveEnemy1::Changeparent5() {
    co_await wait(4.2f);
    begin(Changeparent3());
    direction = 5;
}

Routine MoveEnemy1::changecolor() { return end_hit_flash(*this); }

}  // namespace game
