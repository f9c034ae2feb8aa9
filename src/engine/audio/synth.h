#pragma once
#include <string>
#include <nlohmann/json.hpp>
#include "engine/services/audio.h"

namespace engine {

/// Synthesises a sound effect from its parameters in content/sounds (see content/sounds/README.md).
/// Throws std::runtime_error naming the bad field.
Clip synthesize_sound(const std::string& name, const nlohmann::json& def);

/// Renders a music loop from its score in content/music (see content/music/README.md).
Clip synthesize_music(const std::string& name, const nlohmann::json& def);

}  // namespace engine
