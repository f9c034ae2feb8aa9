/*
 * Renders a sound effect to 16-bit samples, seeding its noise from its name so that the same
 * definition sounds the same each time.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include "engine/audio/voice.h"

namespace engine {

namespace synth {

// 1.0 becomes 32767, and anything beyond is clamped to the same magnitude on both sides.
std::vector<int16_t> to_pcm(const std::vector<float>& x) {
    std::vector<int16_t> pcm(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        pcm[i] = int16_t(std::clamp(std::lround(double(x[i]) * 32767.0), -32767L, 32767L));
    return pcm;
}

}  // namespace synth

Clip synthesize_sound(const std::string& name, const nlohmann::json& def) {
    synth::SoundDef s = synth::parse_sound(def, "");
    return {name, synth::to_pcm(synth::render_sound(s, synth::hash_name(name)))};
}

}  // namespace engine
