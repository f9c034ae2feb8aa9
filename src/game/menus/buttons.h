#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;
class Menu;

/// Every push button of the menus: play, sound, panels, pause and resume, next, again,
/// home, quit, ship choice and purchase, and the advertising calls.
class Buttons : public engine::Behaviour {
public:
    int Playernumber = 1;
    engine::ObjectRef Select;
    engine::ObjectRef Lock;
    engine::Ref<game::Manage> Manage;
    int Gem = 0;
    engine::Ref<game::Menu> Menu;
    engine::ObjectRef Mymenu;
    bool Ckeckplayers = false;
    bool Ckeckmylock = false;
    std::vector<engine::SpriteRef> Sprite;  ///< 0 sound on, 1 sound off
    engine::CompRef<engine::ImageControl> Myimage;
    engine::ObjectRef Soundsprite;
    bool Checksoundsprites = false;
    engine::CompRef<engine::AudioSource> Clickaudio;

    void fields(engine::Fields& f) override {
        f("Playernumber", Playernumber); f("Select", Select); f("Lock", Lock); f("Gem", Gem);
        f("Mymenu", Mymenu); f("Ckeckplayers", Ckeckplayers); f("Ckeckmylock", Ckeckmylock);
        f("Sprite", Sprite); f("Soundsprite", Soundsprite); f("Checksoundsprites", Checksoundsprites);
    }
    void operations(engine::Operations& o) override {
        o("Playbutton", [this] { Playbutton(); });
        o("Soundbutton", [this] { Soundbutton(); });
        o("Selectplsyersbutton", [this] { Selectplsyersbutton(); });
        o("Levelsbutton", [this] { Levelsbutton(); });
        o("Exitplayersmenu", [this] { Exitplayersmenu(); });
        o("Pausebutton", [this] { Pausebutton(); });
        o("Resumegame", [this] { Resumegame(); });
        o("Exitpausemenu", [this] { Exitpausemenu(); });
        o("Nextlevelbutton", [this] { Nextlevelbutton(); });
        o("Homebutton", [this] { Homebutton(); });
        o("Againbutton", [this] { Againbutton(); });
        o("Exitgame", [this] { Exitgame(); });
        o("Selectplayer", [this] { Selectplayer(); });
        o("CheckLocks", [this] { CheckLocks(); });
        o("LoadIntrestitialAd", [this] { LoadIntrestitialAd(); });
        o("ShowIntrestitialAds", [this] { ShowIntrestitialAds(); });
        o("HideBannerAd", [this] { HideBannerAd(); });
        o("ShowBannerAd", [this] { ShowBannerAd(); });
    }

    void start() override;

    void Playbutton();
    void Soundbutton();
    void Selectplsyersbutton();
    void Levelsbutton();
    void Exitplayersmenu();
    void Pausebutton();
    void Resumegame();
    void Exitpausemenu();
    void Nextlevelbutton();
    void Homebutton();
    void Againbutton();
    void Exitgame();
    void Selectplayer();
    void CheckLocks();
    void LoadIntrestitialAd();
    void ShowIntrestitialAds();
    void HideBannerAd();
    void ShowBannerAd();

private:
    void click_sound();
    void show_sound_state();
    void open_panel(bool ships);
};

}  // namespace game
