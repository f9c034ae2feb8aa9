#include "game/menus/resultextras.h"
#include <string>
#include "game/common/prefs.h"
#include "game/hud/hud.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
constexpr int kLastLevel = 30;
constexpr Color kNewBest{1.0f, 0.45f, 0.75f, 1};
}  // namespace

void Resultextras::start() {
    Manage* m = find_manage();
    if (!m) return;
    // The reward was paid before this menu came up, so whether it was a first win is read from
    // how the level began.
    GameObject* h = find("Hud");
    Hud* hud = h ? h->get<Hud>() : nullptr;
    bool first = hud ? hud->first_win() : m->Lock == m->Level + 1;
    if (TextLabel* t = Earned.get()) {
        if (!first) t->text = "+5 gems";
        else if (m->Level >= kLastLevel) t->text = "+25 gems \u00B7 every level cleared";
        else t->text = "+25 gems \u00B7 level " + std::to_string(m->Level + 1) + " unlocked";
    }
    std::string key = prefs::best_key(m->Level);
    int best = preferences().get(key, 0);
    bool beaten = m->Score > best;
    if (beaten) preferences().set(key, m->Score);
    if (TextLabel* t = Best.get()) {
        // A first score is a best, but only beating an earlier one is news.
        if (beaten && best > 0) {
            t->text = "NEW BEST!";
            t->color = kNewBest;
        } else {
            t->text = "BEST : " + std::to_string(beaten ? m->Score : best);
        }
    }
}

}  // namespace game
