#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// A level button of the level-select panel: locked until its level is unlocked, then
/// starts it. Also closes the panel.
class Levelsbutton : public engine::Behaviour {
public:
    engine::ObjectRef Lock;
    int Buttonnumber = 1;
    engine::Ref<game::Manage> Manage;

    void fields(engine::Fields& f) override { f("Lock", Lock); f("Buttonnumber", Buttonnumber); }
    void operations(engine::Operations& o) override {
        o("Click", [this] { Click(); });
        o("LoadIntertitialAds", [this] { LoadIntertitialAds(); });
        o("HideBannerAd", [this] { HideBannerAd(); });
        o("Exitlevelsmenu", [this] { Exitlevelsmenu(); });
    }
    void start() override;
    void Click();
    void LoadIntertitialAds();
    void HideBannerAd();
    void Exitlevelsmenu();
};

/// The store button: opens the maker's page in the app store.
class LinkClick5 : public engine::Behaviour {
public:
    void operations(engine::Operations& o) override { o("linkFunc", [this] { linkFunc(); }); }
    void linkFunc();
};

}  // namespace game
