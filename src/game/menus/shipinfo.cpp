#include "game/menus/shipinfo.h"
#include <algorithm>
#include <cmath>
#include "game/player/player.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
float bar(float v) { return std::clamp(v, 0.05f, 1.0f); }

const Player* ship_values(TemplateRef ship) {
    const Prefab* t = Engine::current().content().get(ship.id);
    if (!t || t->nodes.empty()) return nullptr;
    for (auto& b : t->nodes[0].behaviours)
        if (auto* p = dynamic_cast<const Player*>(b.get())) return p;
    return nullptr;
}
}  // namespace

void Shipinfo::start() {
    const Player* p = ship_values(Ship);
    if (!p) return;
    // Full bars stand for the best ship on the panel (the tiles are siblings), so each bar
    // compares this ship with the others rather than with a fixed figure that several reach.
    float top_speed = p->Speed, least_damage = p->Damage1, quickest_shot = p->Shottime;
    World& w = Engine::current().world();
    if (GameObject* panel = w.get(object().parent()))
        for (Handle h : panel->children) {
            GameObject* tile = w.get(h);
            Shipinfo* other = tile ? tile->get<Shipinfo>() : nullptr;
            const Player* q = other ? ship_values(other->Ship) : nullptr;
            if (!q) continue;
            top_speed = std::max(top_speed, q->Speed);
            if (q->Damage1 > 0) least_damage = std::min(least_damage, q->Damage1);
            if (q->Shottime > 0) quickest_shot = std::min(quickest_shot, q->Shottime);
        }
    if (Slider* s = Speedbar.get()) s->value = top_speed > 0 ? bar(p->Speed / top_speed) : 1.0f;
    if (Slider* s = Armourbar.get()) s->value = p->Damage1 > 0 ? bar(least_damage / p->Damage1) : 1.0f;
    if (Slider* s = Firebar.get()) s->value = p->Shottime > 0 ? bar(quickest_shot / p->Shottime) : 1.0f;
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
        if (GameObject* b = Price.get()) b->set_local_x(home + 7.0f * (1 - t / 0.4f) * std::sin(t * 55.0f));
        co_await wait(0);
    }
    if (GameObject* b = Price.get()) b->set_local_x(home);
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
