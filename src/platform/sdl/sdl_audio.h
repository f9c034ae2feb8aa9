#pragma once
#include <cstdint>
#include <memory>
#include "engine/services/audio.h"

namespace engine {

/// Sound through an SDL audio device fed by the engine's Mixer (32 voices and a limiter on the
/// final mix). Without a sound device (or with sound switched off) every call is a quiet no-op,
/// so the game runs the same.
class SdlAudio : public AudioService {
public:
    /// Opens the sound device at once, or (`open_later`) when `open` is called; until then
    /// sounds are taken and started as usual and are heard from the moment it opens.
    explicit SdlAudio(bool enabled, bool open_later = false);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    /// True when a device is open and sounds are really heard.
    bool active() const;
    /// Opens the device if it is still to be opened (once; a failure runs silently).
    void open();

    void load_clip(ClipId id, const Clip& clip) override;
    /// Restarts `source`; when every voice is busy the oldest one-shot sound makes room
    /// (loops are never cut off for a new sound).
    void play(uint64_t source, ClipId clip, float volume, bool loop) override;
    void stop(uint64_t source) override;
    /// Pitch 0 pauses the source, anything above resumes it (speed does not change).
    void set_pitch(uint64_t source, float pitch) override;
    void set_master_volume(float v) override;
    void set_bus_gains(float music, float effects) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
