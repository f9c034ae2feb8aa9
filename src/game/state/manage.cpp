/*
 * Carries run state and stored progress from scene to scene, and decides what follows a win or a
 * loss. Start loads the stored values over the current fields, and the save methods write them
 * back one group at a time. A win or a loss begins a routine that waits, checks that its ship or
 * scene is still there, and then spawns a menu.
 */
#include "game/state/manage.h"
#include <algorithm>
#include <climits>
#include "game/player/player.h"

namespace game {

using namespace engine;

Manage* find_manage() {
    GameObject* o = find("Manage");
    return o ? o->get<Manage>() : nullptr;
}

// The sum is made in long long, so it stays exact until the clamp: INT_MAX and 25 give INT_MAX, 10
// and -30 give 0.
int gems_after(int balance, long long change) {
    long long sum = balance + change;
    return static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX));
}

void Manage::start() {
    object().survive_loads = true;
    begin(Logo());
    if (Player == 0) Player = 1;
    Settings& s = settings();
    Lock = s.get("Lock", Lock);
    Player = s.get("Player", Player);
    UnlockPlayer2 = s.get("UnlockPlayer2", UnlockPlayer2);
    UnlockPlayer3 = s.get("UnlockPlayer3", UnlockPlayer3);
    UnlockPlayer4 = s.get("UnlockPlayer4", UnlockPlayer4);
    UnlockPlayer5 = s.get("UnlockPlayer5", UnlockPlayer5);
    Gem = s.get("Gem", Gem);
}

Routine Manage::Logo() {
    co_await wait(3.5f);
    load_scene("Menu");
}

void Manage::Savelock() { settings().set("Lock", Lock); }

// Pays for a win: with Lock at 3, winning level 3 raises Lock to 4 and pays 25 gems, while winning
// level 2 pays 5 and leaves Lock alone.
void Manage::SaveLock() {
    if (Level < Lock) {
        Gem = gems_after(Gem, 5);
    } else {
        Lock = Level + 1;
        Gem = gems_after(Gem, 25);
    }
    settings().set("Lock", Lock);
    settings().set("Gem", Gem);
}

void Manage::Saveplayer() { settings().set("Player", Player); }
void Manage::Savegem() { settings().set("Gem", Gem); }

void Manage::Saveplayers() {
    settings().set("UnlockPlayer2", UnlockPlayer2);
    settings().set("UnlockPlayer3", UnlockPlayer3);
    settings().set("UnlockPlayer4", UnlockPlayer4);
    settings().set("UnlockPlayer5", UnlockPlayer5);
}

void Manage::Playersmenu() {
    for (size_t s : {0, 1, 2, 3, 5}) if (GameObject* o = item(s)) set_active(*o, false);
    if (GameObject* o = item(4)) set_active(*o, true);
}

void Manage::Showlevelsmenu() { Playersmenu(); }

void Manage::close_panel() {
    for (size_t s : {0, 1, 2, 3}) if (GameObject* o = item(s)) set_active(*o, true);
    if (GameObject* o = item(4)) set_active(*o, false);
    if (GameObject* o = item(5)) set_active(*o, true);
}

void Manage::spawn_menu(TemplateRef menu) {
    spawn(menu, {0, 0, position(object()).z});
}

void Manage::Pausebutton() {
    if (GameObject* o = item(0)) set_active(*o, false);
    spawn_menu(Pausemenu);
    set_time_scale(0);
}

void Manage::Endgame() {
    GameObject* ship = Myplayer.get();
    if (!ship) return;
    begin(Instantiatewinmenu(Myplayer));
    if (auto* p = ship->get<game::Player>()) p->Moveup = true;
}

Routine Manage::Instantiatewinmenu(ObjectRef ship) {
    co_await wait(3.0f);
    if (!ship) co_return;
    SaveLock();
    spawn_menu(Winmenu);
}

void Manage::Losegame() {
    End = true;
    begin(Instantiatelosemenu(scene_serial()));
}

Routine Manage::Instantiatelosemenu(uint64_t scene) {
    co_await wait(1.5f);
    // Startgame clears End when a level begins, so a restart during the wait cancels this menu.
    if (!End || scene_serial() != scene) co_return;
    spawn_menu(Losemenu);
    set_time_scale(0);
}

}  // namespace game
