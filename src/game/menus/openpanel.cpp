#include "game/menus/openpanel.h"
#include "game/menus/popup.h"
#include "game/menus/settingspanel.h"

namespace game {

using namespace engine;

void Openpanel::Open() {
    GameObject* p = Panel.get();
    if (!p) return;
    if (auto* s = p->get<Settingspanel>()) s->Open();
    else if (auto* q = p->get<Popup>()) q->Open();
}

}  // namespace game
