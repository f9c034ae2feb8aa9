/*
 * Passes sound calls to a Mixer that SDL's audio callback drains. Until open() runs, an enabled
 * instance applies calls directly; with a device open they run under its lock; after a failure, or
 * when disabled, they are dropped. open() makes that change once, and locked() picks the path from
 * to_open and device.
 */
#include "platform/sdl/sdl_audio.h"
#include <cstdio>
#include <SDL.h>
#include "engine/audio/mixer.h"

namespace engine {

namespace {
// At 48000 Hz this is about 21 ms of sound per callback.
constexpr int kBufferFrames = 1024;
}  // namespace

struct SdlAudio::Impl {
    bool to_open = false;
    bool subsystem = false;
    SDL_AudioDeviceID device = 0;
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();

    static void fill(void* self, Uint8* stream, int bytes) {
        auto* m = static_cast<Impl*>(self);
        // A stereo frame is two 16-bit samples, so 4096 bytes are 1024 frames.
        m->mixer->mix(reinterpret_cast<int16_t*>(stream), size_t(bytes) / (2 * sizeof(int16_t)));
    }

    /// Runs `f` on the mixer with the device's callback held off.
    template <class F> void locked(F&& f) {
        if (!device) {
            if (to_open) f(*mixer);  // nothing mixes yet
            return;
        }
        SDL_LockAudioDevice(device);
        f(*mixer);
        SDL_UnlockAudioDevice(device);
    }
};

SdlAudio::SdlAudio(bool enabled, bool open_later) : impl_(std::make_unique<Impl>()) {
    impl_->to_open = enabled;
    if (!open_later) open();
}

void SdlAudio::open() {
    if (!impl_->to_open) return;
    // Cleared before trying, so a second call does nothing and, after a failure, locked() drops
    // calls instead of feeding a mixer nobody drains.
    impl_->to_open = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: no sound device (%s); running silently\n", SDL_GetError());
        impl_->mixer = std::make_unique<Mixer>();  // lets go of the clips taken so far
        return;
    }
    impl_->subsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &Impl::fill;
    // A raw pointer for the callback: Impl sits on the heap at a fixed address and must outlive
    // the device.
    want.userdata = impl_.get();
    // The mixer resamples to whatever rate the device runs at; format and channels SDL converts.
    impl_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!impl_->device) {
        std::fprintf(stderr, "audio: cannot open the sound device (%s); running silently\n", SDL_GetError());
        impl_->mixer = std::make_unique<Mixer>();
        return;
    }
    // SDL opens devices paused, so the rate can be set without the lock before the callback first
    // runs.
    impl_->mixer->set_device_rate(have.freq);
    SDL_PauseAudioDevice(impl_->device, 0);
}

SdlAudio::~SdlAudio() {
    // Closing the device ends the callbacks before impl_ and its mixer are destroyed.
    if (impl_->device) SDL_CloseAudioDevice(impl_->device);
    if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::active() const { return impl_->device != 0; }

void SdlAudio::load_clip(ClipId id, const Clip& clip) {
    impl_->locked([&](Mixer& m) { m.load_clip(id, clip); });
}

void SdlAudio::play(uint64_t source, ClipId clip, float volume, bool loop) {
    impl_->locked([&](Mixer& m) { m.play(source, clip, volume, loop); });
}

void SdlAudio::stop(uint64_t source) {
    impl_->locked([&](Mixer& m) { m.stop(source); });
}

void SdlAudio::set_pitch(uint64_t source, float pitch) {
    impl_->locked([&](Mixer& m) { m.set_paused(source, pitch <= 0); });
}

void SdlAudio::set_master_volume(float v) {
    impl_->locked([&](Mixer& m) { m.set_master(v); });
}

void SdlAudio::set_bus_gains(float music, float effects) {
    impl_->locked([&](Mixer& m) { m.set_bus_gains(music, effects); });
}

}  // namespace engine
