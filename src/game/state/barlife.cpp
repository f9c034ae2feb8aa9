#include "game/state/barlife.h"
#include <string>
#include "game/state/manage.h"

namespace game {

using namespace engine;

Barlife* find_barlife() {
    GameObject* o = find("Barlife");
    return o ? o->get<Barlife>() : nullptr;
}

void Barlife::start() {
    Manage.set(find("Manage"));
    Myslider = object().component<Slider>();
    Manage->Life = 100;
    Manage->Score = 0;
    Showbarlife();
    ShowScore();
}

void Barlife::Showbarlife() {
    if (Myslider && Manage) Myslider->value = Manage->Life / 100.0f;
}

void Barlife::ShowScore() {
    if (!Manage) return;  // not started yet (an inactive bar): it shows the score when it starts
    if (TextLabel* t = Scorelevel.get()) t->text = "SCORE : " + std::to_string(Manage->Score);
}

}  // namespace game
