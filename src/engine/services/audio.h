#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// A sound clip: 16-bit signed mono PCM at kAudioRate.
inline constexpr int kAudioRate = 44100;
using ClipId = uint32_t;  ///< 0 = no clip
struct Clip {
    std::string name;
    std::vector<int16_t> samples;
};

/// The sound device as the engine sees it. Sources are identified by a stable 64-bit key.
class AudioService {
public:
    virtual ~AudioService() = default;
    /// Hands over a synthesised clip; called once per clip at load, ids are dense from 1.
    virtual void load_clip(ClipId id, const Clip& clip) = 0;
    /// Starts `clip` on `source` from its beginning (a playing source restarts).
    virtual void play(uint64_t source, ClipId clip, float volume, bool loop) = 0;
    virtual void stop(uint64_t source) = 0;
    /// Pitch 0 holds the sound where it is; 1 is normal speed.
    virtual void set_pitch(uint64_t source, float pitch) = 0;
    /// Mutes or unmutes everything at once (the backend's master switch).
    virtual void set_master_volume(float v) { (void)v; }
    /// The player's volume settings, 0..1: `music` scales looping sources (the music), `effects`
    /// every other sound, including ones already playing.
    virtual void set_bus_gains(float music, float effects) { (void)music; (void)effects; }
};

/// Plays nothing and keeps nothing (headless runs that nobody listens to).
class NullAudio : public AudioService {
public:
    void load_clip(ClipId, const Clip&) override {}
    void play(uint64_t, ClipId, float, bool) override {}
    void stop(uint64_t) override {}
    void set_pitch(uint64_t, float) override {}
};

/// Records every call; used in tests.
class RecordingAudio : public AudioService {
public:
    struct Call { enum Kind { Play, Stop, Pitch } kind; uint64_t source; ClipId clip; float value; };
    std::vector<Call> calls;
    std::vector<std::string> clip_names{""};
    float music_gain = 1, effects_gain = 1;
    void set_bus_gains(float music, float effects) override { music_gain = music; effects_gain = effects; }
    void load_clip(ClipId id, const Clip& clip) override {
        if (clip_names.size() <= id) clip_names.resize(id + 1);
        clip_names[id] = clip.name;
    }
    void play(uint64_t s, ClipId c, float v, bool) override { calls.push_back({Call::Play, s, c, v}); }
    void stop(uint64_t s) override { calls.push_back({Call::Stop, s, 0, 0}); }
    void set_pitch(uint64_t s, float p) override { calls.push_back({Call::Pitch, s, 0, p}); }
    size_t plays_of(const std::string& name) const {
        size_t n = 0;
        for (auto& c : calls) if (c.kind == Call::Play && c.clip < clip_names.size() && clip_names[c.clip] == name) ++n;
        return n;
    }
};

}  // namespace engine
