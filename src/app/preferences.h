#pragma once
#include <string>
#include "engine/engine.h"
#include "engine/services/platform.h"

namespace app {

/// The preferences file beside the stored-settings file ("" when settings live in memory).
std::string preferences_path(const std::string& settings_path);

/// Carries the player's preferences to the platform each frame: full screen (and its keys),
/// the two volumes, and rumbles when vibration is on.
class PreferenceSync {
public:
    void apply(engine::Engine& engine, engine::Platform& platform, engine::AudioService& audio);

private:
    bool first_ = true;
    int fullscreen_ = -1, music_ = -1, effects_ = -1;
};

}  // namespace app
