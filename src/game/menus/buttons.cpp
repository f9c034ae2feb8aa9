#include "game/menus/buttons.h"
#include "game/menus/menu.h"
#include "game/menus/shipinfo.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
constexpr int kLastLevel = 30;
}

void Buttons::start() {
    Manage.set(find("Manage"));
    Clickaudio.set(find("Bulletaudio"));
    if (Checksoundsprites) {
        Myimage.set(Soundsprite.get());
        show_sound_state();
    }
    if (GameObject* m = Mymenu.get()) {
        Menu.set(m);
        if (Ckeckplayers) {
            if (game::Menu* menu = Menu.get()) menu->ShowSelectplayer();
        }
    }
    if (Ckeckmylock) CheckLocks();
}

void Buttons::click_sound() {
    if (Manage->Sound != 0) return;
    if (AudioSource* a = Clickaudio.get()) a->play();
}

void Buttons::show_sound_state() {
    GameObject* music = find("Menuaudio");
    AudioSource* a = music ? music->component<AudioSource>() : nullptr;
    ImageControl* image = Myimage.get();
    if (Manage->Sound == 0) {
        if (image && !Sprite.empty()) image->sprite = Sprite[0].id;
        if (a) a->play();
    } else if (Manage->Sound == 1) {
        if (image && Sprite.size() > 1) image->sprite = Sprite[1].id;
        if (a) a->stop();
    }
}

void Buttons::Playbutton() {
    int lock = Manage->Lock;
    Manage->Level = lock <= 0 ? 1 : (lock >= 31 ? kLastLevel : lock);
    load_scene("Play");
}

void Buttons::Soundbutton() {
    if (AudioSource* a = Clickaudio.get()) a->play();  // the switch's own click always sounds
    Manage->Sound += 1;
    if (Manage->Sound >= 2) Manage->Sound = 0;
    show_sound_state();
}

void Buttons::open_panel(bool ships) {
    click_sound();
    game::Manage& m = *Manage.get();
    if (m.Items.size() < 6) m.Items.resize(6);
    m.Items[0].set(find("Sound-button"));
    m.Items[1].set(find("Exit-button"));
    m.Items[2].set(find("Select-player-button"));
    m.Items[3].set(find("Levels-button"));
    m.Items[4] = Mymenu;
    m.Items[5].set(find("Playbutton"));
    if (ships) m.Playersmenu();
    else m.Showlevelsmenu();
}

void Buttons::Selectplsyersbutton() { open_panel(true); }
void Buttons::Levelsbutton() { open_panel(false); }

void Buttons::Exitplayersmenu() {
    Manage->close_panel();
    click_sound();
}

void Buttons::Pausebutton() {
    if (Manage->End) return;
    click_sound();
    game::Manage& m = *Manage.get();
    if (m.Items.empty()) m.Items.resize(6);
    m.Items[0].set(&object());
    m.Pausebutton();
}

void Buttons::Resumegame() {
    click_sound();
    set_time_scale(1);
    if (GameObject* o = Manage->item(0)) set_active(*o, true);
    if (GameObject* menu = Mymenu.get()) destroy(*menu);
}

void Buttons::Exitpausemenu() { Resumegame(); }

void Buttons::Nextlevelbutton() {
    click_sound();
    // There is no level after the last: its "next" plays the last level again.
    Manage->Level = Manage->Level + 1 > kLastLevel ? kLastLevel : Manage->Level + 1;
    ads().show_interstitial();
    load_scene(active_scene());
}

void Buttons::Homebutton() {
    click_sound();
    set_time_scale(1);
    ads().show_interstitial();
    load_scene("Menu");
    ads().show_banner();
}

void Buttons::Againbutton() {
    click_sound();
    set_time_scale(1);
    ads().show_interstitial();
    load_scene(active_scene());
}

void Buttons::Exitgame() {
    click_sound();
    quit();
}

void Buttons::CheckLocks() {
    game::Manage& m = *Manage.get();
    bool bought = (Playernumber == 2 && m.UnlockPlayer2 == 1) || (Playernumber == 3 && m.UnlockPlayer3 == 1) ||
                  (Playernumber == 4 && m.UnlockPlayer4 == 1) || (Playernumber == 5 && m.UnlockPlayer5 == 1);
    if (bought) {
        if (GameObject* l = Lock.get()) destroy(*l);
    }
}

void Buttons::Selectplayer() {
    click_sound();
    game::Manage& m = *Manage.get();
    GameObject* lock = Lock.get();
    if (!lock || lock->destroyed()) {
        m.Player = Playernumber;
        m.Saveplayer();
        if (game::Menu* menu = Menu.get()) menu->ShowSelectplayer();
        return;
    }
    if (m.Gem < Gem) {
        if (auto* info = object().get<Shipinfo>()) info->Refuse();  // the purchase is still refused
        return;
    }
    m.Gem = gems_after(m.Gem, -static_cast<long long>(Gem));
    m.Savegem();
    if (game::Menu* menu = Menu.get()) menu->ShowGem();
    switch (Playernumber) {
    case 2: m.UnlockPlayer2 = 1; break;
    case 3: m.UnlockPlayer3 = 1; break;
    case 4: m.UnlockPlayer4 = 1; break;
    case 5: m.UnlockPlayer5 = 1; break;
    default: break;
    }
    m.Player = Playernumber;
    if (game::Menu* menu = Menu.get()) menu->ShowSelectplayer();
    m.Saveplayers();
    CheckLocks();
}

void Buttons::LoadIntrestitialAd() { ads().load_interstitial(); }
void Buttons::ShowIntrestitialAds() { ads().show_interstitial(); }
void Buttons::HideBannerAd() { ads().hide_banner(); }
void Buttons::ShowBannerAd() { ads().request_banner(); }

}  // namespace game
