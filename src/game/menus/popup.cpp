#include "game/menus/popup.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

void Popup::hide(std::vector<ObjectRef>& list, std::vector<ObjectRef>& hidden) {
    hidden.clear();
    for (ObjectRef& r : list) {
        GameObject* o = r.get();
        if (!o || !o->active()) continue;  // what was hidden already stays as it is
        set_active(*o, false);
        hidden.push_back(r);
    }
}

void Popup::show_again(std::vector<ObjectRef>& hidden) {
    for (ObjectRef& r : hidden)
        if (GameObject* o = r.get()) set_active(*o, true);
    hidden.clear();
}

void Popup::click() {
    Manage* m = find_manage();
    if (m && m->Sound != 0) return;
    GameObject* a = find("Bulletaudio");
    if (a && a->audio) a->audio->play();
}

void Popup::Open() {
    click();
    hide(Hide, hidden_);
    set_active(object(), true);
}

void Popup::Close() {
    click();
    set_active(object(), false);
    show_again(hidden_);
}

}  // namespace game
