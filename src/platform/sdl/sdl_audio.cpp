#include "platform/sdl/sdl_audio.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>
#include <SDL.h>
#include <SDL_mixer.h>

namespace engine {

namespace {
constexpr int kChannels = 32;
constexpr int kBufferFrames = 1024;

int mixer_volume(float v) { return int(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
}  // namespace

struct SdlAudio::Impl {
    /// Which source owns a mixer channel, and since when (to find the oldest).
    struct Voice {
        bool used = false;
        uint64_t source = 0;
        uint64_t started = 0;
        bool loop = false;
    };

    bool subsystem = false;
    bool open = false;
    int freq = kAudioRate;
    Uint16 format = AUDIO_S16SYS;
    int channels = 1;
    std::vector<std::vector<uint8_t>> buffers;  // by clip id; Mix_QuickLoad_RAW borrows them
    std::vector<Mix_Chunk*> chunks;             // by clip id
    std::vector<Voice> voices = std::vector<Voice>(kChannels);
    std::unordered_map<uint64_t, int> channel_of;
    uint64_t next_start = 1;

    void release(int ch) {
        Voice& v = voices[ch];
        if (!v.used) return;
        auto it = channel_of.find(v.source);
        if (it != channel_of.end() && it->second == ch) channel_of.erase(it);
        v = Voice{};
    }

    /// The channel `source` is still sounding on (paused counts), or -1. Forgets finished ones.
    int channel_for(uint64_t source) {
        auto it = channel_of.find(source);
        if (it == channel_of.end()) return -1;
        int ch = it->second;
        if (voices[ch].used && voices[ch].source == source && Mix_Playing(ch)) return ch;
        if (voices[ch].used && voices[ch].source == source) voices[ch] = Voice{};
        channel_of.erase(it);
        return -1;
    }

    int free_channel() const {
        for (int ch = 0; ch < kChannels; ++ch)
            if (!Mix_Playing(ch)) return ch;
        return -1;
    }

    int oldest_one_shot() const {
        int best = -1;
        for (int ch = 0; ch < kChannels; ++ch) {
            const Voice& v = voices[ch];
            if (v.used && !v.loop && (best < 0 || v.started < voices[best].started)) best = ch;
        }
        return best;
    }
};

SdlAudio::SdlAudio(bool enabled) : impl_(std::make_unique<Impl>()) {
    if (!enabled) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: no sound device (%s); running silently\n", SDL_GetError());
        return;
    }
    impl_->subsystem = true;
    if (Mix_OpenAudio(kAudioRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        std::fprintf(stderr, "audio: cannot open the sound device (%s); running silently\n", Mix_GetError());
        return;
    }
    impl_->open = true;
    Mix_QuerySpec(&impl_->freq, &impl_->format, &impl_->channels);
    Mix_AllocateChannels(kChannels);
}

SdlAudio::~SdlAudio() {
    if (impl_->open) {
        Mix_HaltChannel(-1);
        for (Mix_Chunk* c : impl_->chunks)
            if (c) Mix_FreeChunk(c);
        Mix_CloseAudio();
    }
    if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::active() const { return impl_->open; }

void SdlAudio::load_clip(ClipId id, const Clip& clip) {
    Impl& m = *impl_;
    if (!m.open || id == 0) return;
    if (m.chunks.size() <= id) {
        m.chunks.resize(id + 1, nullptr);
        m.buffers.resize(id + 1);
    }
    if (Mix_Chunk* old = m.chunks[id]) {
        // Reloading a clip: nothing may keep playing from the buffer we are about to replace.
        for (int ch = 0; ch < kChannels; ++ch)
            if (Mix_GetChunk(ch) == old) {
                Mix_HaltChannel(ch);
                m.release(ch);
            }
        Mix_FreeChunk(old);
        m.chunks[id] = nullptr;
    }
    std::vector<uint8_t>& buf = m.buffers[id];
    buf.clear();
    if (clip.samples.empty()) return;

    // Clips are mono 16-bit at kAudioRate; the device may want stereo or another rate.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, kAudioRate, m.format, Uint8(m.channels), m.freq) < 0) {
        std::fprintf(stderr, "audio: cannot convert clip '%s' (%s)\n", clip.name.c_str(), SDL_GetError());
        return;
    }
    size_t bytes = clip.samples.size() * sizeof(int16_t);
    buf.resize(bytes * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(buf.data(), clip.samples.data(), bytes);
    size_t out_bytes = bytes;
    if (cvt.needed) {
        cvt.buf = buf.data();
        cvt.len = int(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            std::fprintf(stderr, "audio: cannot convert clip '%s' (%s)\n", clip.name.c_str(), SDL_GetError());
            buf.clear();
            return;
        }
        out_bytes = size_t(cvt.len_cvt);
    }
    m.chunks[id] = Mix_QuickLoad_RAW(buf.data(), Uint32(out_bytes));
    if (!m.chunks[id]) std::fprintf(stderr, "audio: cannot load clip '%s' (%s)\n", clip.name.c_str(), Mix_GetError());
}

void SdlAudio::play(uint64_t source, ClipId clip, float volume, bool loop) {
    Impl& m = *impl_;
    if (!m.open) return;
    int old = m.channel_for(source);
    if (old >= 0) {
        Mix_HaltChannel(old);
        m.release(old);
    }
    if (clip == 0 || clip >= m.chunks.size() || !m.chunks[clip]) return;

    int ch = m.free_channel();
    if (ch < 0) ch = m.oldest_one_shot();
    if (ch < 0) return;  // every channel holds a loop: the new sound is the one dropped
    Mix_HaltChannel(ch);
    m.release(ch);  // also forgets a source whose sound ended on this channel
    // Volume before starting, so the first buffer is not mixed at the previous sound's level.
    Mix_Volume(ch, mixer_volume(volume));
    if (Mix_PlayChannel(ch, m.chunks[clip], loop ? -1 : 0) < 0) return;
    m.voices[ch] = {true, source, m.next_start++, loop};
    m.channel_of[source] = ch;
}

void SdlAudio::stop(uint64_t source) {
    Impl& m = *impl_;
    if (!m.open) return;
    int ch = m.channel_for(source);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    m.release(ch);
}

void SdlAudio::set_pitch(uint64_t source, float pitch) {
    Impl& m = *impl_;
    if (!m.open) return;
    int ch = m.channel_for(source);
    if (ch < 0) return;
    if (pitch <= 0)
        Mix_Pause(ch);
    else
        Mix_Resume(ch);
}

void SdlAudio::set_master_volume(float v) {
    // The mixer's master level scales every channel, leaving each sound's own volume alone.
    if (impl_->open) Mix_MasterVolume(mixer_volume(v));
}

}  // namespace engine
