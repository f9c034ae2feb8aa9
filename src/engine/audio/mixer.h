#pragma once
// The final mix: every playing sound summed into one stereo stream, then through a limiter so
// that many explosions at once get quieter instead of clipping. The SDL backend feeds the
// sound device from it; tests mix offline with the same code.
#include <cstdint>
#include <vector>
#include "engine/services/audio.h"

namespace engine {

/// A peak limiter: instant gain reduction whenever a sample would pass `ceiling`, recovering
/// smoothly afterwards, so nothing ever reaches full scale.
class Limiter {
public:
    /// `ceiling` 0..1 of full scale; `release` seconds for the gain to come most of the way back.
    explicit Limiter(float ceiling = 0.7f, float release = 0.25f, int rate = kAudioRate);
    /// Limits interleaved stereo samples in place.
    void process(float* stereo, size_t frames);
    float gain() const { return gain_; }
    float ceiling() const { return ceiling_; }

private:
    float ceiling_, recover_;
    float gain_ = 1;
};

/// A gentle compressor on the sum: above `threshold` (RMS, 0..1 of full scale) the level rises
/// only a third as fast, so a screen full of explosions is louder than normal play, but not by
/// much. The limiter after it catches single peaks.
class Compressor {
public:
    explicit Compressor(float threshold = 0.14f, float ratio = 3.0f, int rate = kAudioRate);
    void process(float* stereo, size_t frames);

private:
    float threshold_, slope_, attack_, release_;
    float power_ = 0;  // running mean square
};

/// Voices by source key, mixed at the device rate; not thread-safe (the backend locks).
class Mixer {
public:
    static constexpr size_t kVoices = 32;

    explicit Mixer(int device_rate = kAudioRate);
    /// The rate of a device opened after the mixer was made; before anything is mixed.
    void set_device_rate(int device_rate);
    /// Takes a clip; sounds asked for before it arrived (see `play`) start now.
    void load_clip(ClipId id, const Clip& clip);
    /// Restarts `source` with `clip`; when every voice is busy the oldest one-shot makes room
    /// (loops are never cut off for a new sound). Before anything has been mixed, a clip that
    /// has not arrived yet is waited for: the sound starts when it does (a device opened after
    /// the first frame still plays what the first scene asked for).
    void play(uint64_t source, ClipId clip, float volume, bool loop);
    void stop(uint64_t source);
    void set_paused(uint64_t source, bool paused);
    void set_bus_gains(float music, float effects) { music_ = music; effects_ = effects; }
    void set_master(float v) { master_ = v; }
    /// Mixes `frames` stereo frames into `out` (interleaved 16-bit), advancing every voice.
    void mix(int16_t* out, size_t frames);
    size_t playing() const;

private:
    struct Voice {
        bool live = false;
        uint64_t source = 0, started = 0;
        ClipId clip = 0;
        double pos = 0;
        float volume = 1;
        bool loop = false, paused = false;
    };
    Voice* find(uint64_t source);
    void start(uint64_t source, ClipId clip, float volume, bool loop, bool paused);
    void forget_waiting(uint64_t source);

    struct Waiting {
        uint64_t source;
        ClipId clip;
        float volume;
        bool loop, paused;
    };
    std::vector<Waiting> waiting_;  ///< sounds asked for before their clip arrived
    bool mixed_ = false;            ///< mix() has run: from now on a missing clip is silence

    double step_;  // clip samples per device frame
    std::vector<std::vector<int16_t>> clips_;  // kept as synthesised: music is most of the memory
    Voice voices_[kVoices];
    uint64_t next_start_ = 1;
    float music_ = 1, effects_ = 1, master_ = 1;
    std::vector<float> buffer_;
    Compressor compressor_;
    Limiter limiter_;
};

}  // namespace engine
