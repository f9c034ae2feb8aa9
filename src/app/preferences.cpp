/*
 * Compares the stored preferences with what was last sent to the platform and passes on only the
 * differences, so steady frames make no full-screen or volume calls.
 */
#include "app/preferences.h"
#include <filesystem>
#include "game/common/prefs.h"

namespace app {

using namespace engine;
namespace prefs = game::prefs;

std::string preferences_path(const std::string& settings_path) {
    if (settings_path.empty()) return "";
    std::filesystem::path p(settings_path);
    return (p.parent_path() / "preferences.json").string();
}

void PreferenceSync::apply(Engine& engine, Platform& platform, AudioService& audio) {
    Settings& s = engine.preferences();
    // A stored value outside the preference's range is read as its fallback, not clamped; the
    // stored value itself stays.
    auto get = [&](const prefs::Pref& p) {
        int v = s.get(p.key, p.fallback);
        return v < p.lo || v > p.hi ? p.fallback : v;
    };
    if (engine.ui_actions().fullscreen) s.set(prefs::Fullscreen.key, get(prefs::Fullscreen) ? 0 : 1);
    int full = get(prefs::Fullscreen);
    if (full != fullscreen_) {
        // A window starts windowed; only a remembered "on" needs doing at the start.
        if (!first_ || full) platform.set_fullscreen(full != 0);
        fullscreen_ = full;
    }
    int music = get(prefs::MusicVolume), effects = get(prefs::EffectsVolume);
    if (music != music_ || effects != effects_) {
        audio.set_bus_gains(float(music) / 100.0f, float(effects) / 100.0f);
        music_ = music;
        effects_ = effects;
    }
    if (get(prefs::Vibration))
        for (auto [strength, seconds] : engine.vibrations()) platform.vibrate(strength, seconds);
    // Cleared even when vibration is off, so that switching it on later does not play a backlog.
    engine.vibrations().clear();
    first_ = false;
}

}  // namespace app
