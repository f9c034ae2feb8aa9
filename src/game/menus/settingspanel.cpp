#include "game/menus/settingspanel.h"
#include <algorithm>
#include <string>
#include "game/common/prefs.h"
#include "game/menus/popup.h"

namespace game {

using namespace engine;

namespace {

const char* on_off(const prefs::Pref& p) { return prefs::on(p) ? "ON" : "OFF"; }

int next_volume(int v) { return v <= 0 ? 100 : std::max(0, (v - 1) / 25 * 25); }

void show_volume(TextLabel* t, Slider* bar, int v) {
    if (t) t->text = v == 0 ? "OFF" : std::to_string(v) + "%";
    if (bar) bar->value = float(v) / 100.0f;
}

}  // namespace

void Settingspanel::click() { Popup::click(); }

void Settingspanel::Open() {
    click();
    Popup::hide(Hide, hidden_);
    set_active(object(), true);
    Show();
}

void Settingspanel::Close() {
    click();
    set_active(object(), false);
    Popup::show_again(hidden_);
}

void Settingspanel::Show() {
    show_volume(Musictext.get(), Musicbar.get(), prefs::get(prefs::MusicVolume));
    show_volume(Effectstext.get(), Effectsbar.get(), prefs::get(prefs::EffectsVolume));
    if (TextLabel* t = Shaketext.get()) t->text = on_off(prefs::Shake);
    if (TextLabel* t = Vibrationtext.get()) t->text = on_off(prefs::Vibration);
    if (TextLabel* t = Relativetext.get()) t->text = on_off(prefs::RelativeSteering);
    if (TextLabel* t = Lefthandedtext.get()) t->text = on_off(prefs::LeftHanded);
    if (TextLabel* t = Fullscreentext.get()) t->text = on_off(prefs::Fullscreen);
}

void Settingspanel::Musicvolume() {
    prefs::set(prefs::MusicVolume, next_volume(prefs::get(prefs::MusicVolume)));
    click();
    Show();
}

void Settingspanel::Effectsvolume() {
    prefs::set(prefs::EffectsVolume, next_volume(prefs::get(prefs::EffectsVolume)));
    click();  // after the change, so the click is heard at the new level
    Show();
}

namespace {
void flip(const prefs::Pref& p) { prefs::set(p, prefs::on(p) ? 0 : 1); }
}  // namespace

void Settingspanel::Toggleshake() { click(); flip(prefs::Shake); Show(); }
void Settingspanel::Togglevibration() {
    click();
    flip(prefs::Vibration);
    if (prefs::on(prefs::Vibration)) vibrate(0.5f, 0.15f);  // a taste of what was switched on
    Show();
}
void Settingspanel::Togglerelative() { click(); flip(prefs::RelativeSteering); Show(); }
void Settingspanel::Togglelefthanded() { click(); flip(prefs::LeftHanded); Show(); }
void Settingspanel::Togglefullscreen() { click(); flip(prefs::Fullscreen); Show(); }

}  // namespace game
