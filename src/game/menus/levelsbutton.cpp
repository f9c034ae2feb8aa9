#include "game/menus/levelsbutton.h"
#include "engine/core/quote.h"
#include "engine/core/log.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

void Levelsbutton::start() {
    Manage.set(find("Manage"));
    if (Manage->Lock >= Buttonnumber) {
        if (GameObject* l = Lock.get()) destroy(*l);
    }
}

void Levelsbutton::Click() {
    GameObject* l = Lock.get();
    if (l && !l->destroyed()) return;  // locked: no sound, nothing
    Manage->Level = Buttonnumber;
    load_scene("Play");
}

void Levelsbutton::LoadIntertitialAds() { ads().load_interstitial(); }
void Levelsbutton::HideBannerAd() { ads().hide_banner(); }

void Levelsbutton::Exitlevelsmenu() { Manage->close_panel(); }

void LinkClick5::linkFunc() {
    const nlohmann::json& cfg = config();
    std::string url = cfg.contains("store_url") && cfg["store_url"].is_string() ? cfg["store_url"].get<std::string>() : "";
    // The store link comes from configuration; only a secure web link is ever handed on.
    if (url.rfind("https://", 0) != 0) {
        log(LogLevel::Warning, "store link " + quote(url) + " is not an https link; not opening it");
        return;
    }
    links().open(url);
}

}  // namespace game
