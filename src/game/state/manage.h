#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// The state object: everything that outlives a scene, the stored progress, the end of a
/// level (win and lose), the pause menu and the main-menu panels.
class Manage : public engine::Behaviour {
public:
    engine::ObjectRef Myplayer;
    bool Move = false;
    int Level = 1;
    engine::ObjectRef Targetposition;
    int Score = 0;
    float Life = 100;
    int Gun = 1;
    int Player = 1;
    int Gem = 0;
    std::vector<engine::ObjectRef> Items;
    int Sound = 0;
    int Lock = 1;
    int UnlockPlayer2 = 0;
    int UnlockPlayer3 = 0;
    int UnlockPlayer4 = 0;
    int UnlockPlayer5 = 0;
    engine::TemplateRef Pausemenu;
    engine::TemplateRef Winmenu;
    engine::TemplateRef Losemenu;
    bool End = false;

    void fields(engine::Fields& f) override {
        f("Level", Level); f("Player", Player); f("Gem", Gem); f("Items", Items); f("Sound", Sound);
        f("Lock", Lock); f("UnlockPlayer2", UnlockPlayer2); f("UnlockPlayer3", UnlockPlayer3);
        f("UnlockPlayer4", UnlockPlayer4); f("UnlockPlayer5", UnlockPlayer5);
        f("Pausemenu", Pausemenu); f("Winmenu", Winmenu); f("Losemenu", Losemenu);
    }
    void operations(engine::Operations& o) override {
        o("Savelock", [this] { Savelock(); });
        o("SaveLock", [this] { SaveLock(); });
        o("Saveplayer", [this] { Saveplayer(); });
        o("Savegem", [this] { Savegem(); });
        o("Saveplayers", [this] { Saveplayers(); });
        o("Playersmenu", [this] { Playersmenu(); });
        o("Showlevelsmenu", [this] { Showlevelsmenu(); });
        o("Pausebutton", [this] { Pausebutton(); });
    }

    void start() override;

    void Savelock();
    void SaveLock();
    void Saveplayer();
    void Savegem();
    void Saveplayers();
    void Playersmenu();
    void Showlevelsmenu();
    void Pausebutton();
    void Endgame();
    void Losegame();

    /// Closes the open main-menu panel: shows slots 0 to 3 and 5 again, hides slot 4.
    void close_panel();

    /// The slot, or null when Items is shorter than asked or the slot is empty.
    engine::GameObject* item(size_t slot) const { return slot < Items.size() ? Items[slot].get() : nullptr; }

private:
    engine::Routine Logo();
    /// `ship` is the ship that won: a ship of a later level must not collect this reward.
    engine::Routine Instantiatewinmenu(engine::ObjectRef ship);
    /// `scene` is the scene serial of the level that was lost; once it has been left
    /// (home, again, next) the lose menu has nothing to show over.
    engine::Routine Instantiatelosemenu(uint64_t scene);
    void spawn_menu(engine::TemplateRef menu);
};

/// A gem balance after `change` gems, held between 0 and the largest int: the stored settings
/// refuse a negative balance, and a win on a balance near the top must not wrap around.
int gems_after(int balance, long long change);

/// The state object's behaviour, found by name; null when there is none.
Manage* find_manage();

}  // namespace game
