#pragma once
// The player's preferences: their keys, defaults and ranges. They live in their own file beside
// the stored progress, as integers (volumes in percent, switches 0 or 1, best scores).
#include <string>
#include "engine/api.h"

namespace game::prefs {

struct Pref {
    const char* key;
    int fallback, lo, hi;
};

inline constexpr Pref MusicVolume{"MusicVolume", 80, 0, 100};
inline constexpr Pref EffectsVolume{"EffectsVolume", 100, 0, 100};
inline constexpr Pref Shake{"Shake", 1, 0, 1};
inline constexpr Pref Vibration{"Vibration", 1, 0, 1};
inline constexpr Pref RelativeSteering{"RelativeSteering", 0, 0, 1};
inline constexpr Pref LeftHanded{"LeftHanded", 0, 0, 1};
inline constexpr Pref Fullscreen{"Fullscreen", 0, 0, 1};
/// 1 once the first-run steering hint has been answered by a drag.
inline constexpr Pref Hinted{"Hinted", 0, 0, 1};
inline constexpr Pref kAll[] = {MusicVolume, EffectsVolume, Shake, Vibration, RelativeSteering, LeftHanded, Fullscreen, Hinted};

/// "Best7": the best winning score of level 7.
inline std::string best_key(int level) { return "Best" + std::to_string(level); }

/// Whether a stored preference can be used; unknown keys are kept for newer versions.
inline bool valid(const std::string& key, int v) {
    for (const Pref& p : kAll)
        if (key == p.key) return v >= p.lo && v <= p.hi;
    if (key.rfind("Best", 0) == 0) return v >= 0;
    return true;
}

inline int get(const Pref& p) {
    int v = engine::preferences().get(p.key, p.fallback);
    return v < p.lo || v > p.hi ? p.fallback : v;
}
inline bool on(const Pref& p) { return get(p) != 0; }
inline void set(const Pref& p, int v) { engine::preferences().set(p.key, v < p.lo ? p.lo : v > p.hi ? p.hi : v); }

}  // namespace game::prefs
