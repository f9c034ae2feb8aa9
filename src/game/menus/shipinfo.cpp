#include "game/menus/shipinfo.h"
#include <algorithm>
#include <cmath>
#include "game/player/player.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
float bar(float v) { return std::clamp(v, 0.05f, 1.0f); }
}  // namespace

void Shipinfo::start() {
    const Prefab* t = Engine::current().content().get(Ship.id);
    const Player* p = nullptr;
    if (t && !t->nodes.empty())
        for (auto& b : t->nodes[0].behaviours)
            if ((p = dynamic_cast<const Player*>(b.get()))) break;
    if (!p) return;
    if (Slider* s = Speedbar.get()) s->value = bar(p->Speed / Topspeed);
    if (Slider* s = Armourbar.get()) s->value = p->Damage1 > 0 ? bar(Leastdamage / p->Damage1) : 1.0f;
    if (Slider* s = Firebar.get()) s->value = p->Shottime > 0 ? bar(Quickestshot / p->Shottime) : 1.0f;
}

void Shipinfo::Refuse() {
    Manage* m = find_manage();
    if (m && m->Sound == 0)
        if (AudioSource* a = Refusal.get()) a->play();
    begin(Shakeprice());
    begin(Shownotice());
}

Routine Shipinfo::Shakeprice() {
    GameObject* badge = Price.get();
    if (!badge) co_return;
    const float home = 0;  // the badge sits centred on its tile
    for (float t = 0; t < 0.4f; t += dt()) {
        if (GameObject* b = Price.get()) b->local_position.x = home + 7.0f * (1 - t / 0.4f) * std::sin(t * 55.0f);
        co_await wait(0);
    }
    if (GameObject* b = Price.get()) b->local_position.x = home;
}

Routine Shipinfo::Shownotice() {
    int mine = ++notices_;
    if (TextLabel* t = Notice.get()) t->color.a = 1;
    co_await wait(kNoticeSeconds);
    // A later refusal keeps the notice up for its own full time.
    if (mine == notices_)
        if (TextLabel* t = Notice.get()) t->color.a = 0;
}

}  // namespace game
