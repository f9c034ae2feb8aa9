#pragma once
#include <memory>
#include <string>
#include <nlohmann/json.hpp>
#include "engine/services/audio.h"

namespace engine {

/// Synthesises a sound effect from its parameters in content/sounds (see content/sounds/README.md).
/// Throws std::runtime_error naming the bad field.
Clip synthesize_sound(const std::string& name, const nlohmann::json& def);

/// Renders a music loop from its score in content/music (see content/music/README.md).
Clip synthesize_music(const std::string& name, const nlohmann::json& def);

/// The same, a slice at a time, so a thread that also draws frames can build music between
/// them. The score is read (and checked) at construction; the result equals synthesize_music's.
class MusicSynthesis {
public:
    /// Notes per slice: a few milliseconds of work each.
    static constexpr size_t kStepsPerSlice = 32;

    MusicSynthesis(const std::string& name, const nlohmann::json& def);
    ~MusicSynthesis();
    MusicSynthesis(const MusicSynthesis&) = delete;
    MusicSynthesis& operator=(const MusicSynthesis&) = delete;
    /// Renders the next slice; true once the loop is finished.
    bool step();
    /// The finished loop (once step has returned true).
    Clip take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
