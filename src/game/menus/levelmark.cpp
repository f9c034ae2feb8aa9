#include "game/menus/levelmark.h"
#include <algorithm>
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
constexpr int kLastLevel = 30;
}

void Levelmark::start() {
    Manage* m = find_manage();
    if (!m) return;
    // Winning level n unlocks n + 1, so every level below the lock has been won.
    if (GameObject* c = Cleared.get()) set_active(*c, Number < m->Lock);
    if (GameObject* g = Glow.get()) set_active(*g, Number == std::clamp(m->Lock, 1, kLastLevel));
}

}  // namespace game
