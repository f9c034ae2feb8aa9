#include "engine/audio/mixer.h"
#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(float ceiling, float release, int rate)
    : ceiling_(ceiling), recover_(1.0f - std::exp(-1.0f / (std::max(release, 0.001f) * float(rate)))) {}

void Limiter::process(float* s, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        float peak = std::max(std::fabs(s[2 * i]), std::fabs(s[2 * i + 1]));
        // Down at once when a sample would pass the ceiling, back up slowly, so the gain rides
        // on loud moments instead of chopping each wave.
        float g = gain_ + (1.0f - gain_) * recover_;
        gain_ = peak * g > ceiling_ ? ceiling_ / peak : g;
        s[2 * i] *= gain_;
        s[2 * i + 1] *= gain_;
    }
}

Compressor::Compressor(float threshold, float ratio, int rate)
    : threshold_(threshold),
      slope_(1.0f - 1.0f / std::max(ratio, 1.0f)),
      attack_(1.0f - std::exp(-1.0f / (0.02f * float(rate)))),
      release_(1.0f - std::exp(-1.0f / (0.3f * float(rate)))) {}

void Compressor::process(float* s, size_t frames) {
    const float t2 = threshold_ * threshold_;
    for (size_t i = 0; i < frames; ++i) {
        float p = 0.5f * (s[2 * i] * s[2 * i] + s[2 * i + 1] * s[2 * i + 1]);
        power_ += (p - power_) * (p > power_ ? attack_ : release_);
        if (power_ <= t2) continue;
        // gain = (threshold / rms) ^ slope, from the mean square without a square root
        float g = std::pow(t2 / power_, 0.5f * slope_);
        s[2 * i] *= g;
        s[2 * i + 1] *= g;
    }
}

namespace {

// What the whole mix passes through at a device's rate: a gentle compressor, then a limiter
// for the peaks it lets by.
double clip_step(int device_rate) { return double(kAudioRate) / double(std::max(1, device_rate)); }
Compressor mix_compressor(int device_rate) { return Compressor(0.14f, 3.0f, device_rate); }
Limiter mix_limiter(int device_rate) { return Limiter(0.7f, 0.25f, device_rate); }

}  // namespace

Mixer::Mixer(int device_rate)
    : step_(clip_step(device_rate)), compressor_(mix_compressor(device_rate)), limiter_(mix_limiter(device_rate)) {}

void Mixer::set_device_rate(int device_rate) {
    step_ = clip_step(device_rate);
    compressor_ = mix_compressor(device_rate);
    limiter_ = mix_limiter(device_rate);
}

void Mixer::load_clip(ClipId id, const Clip& clip) {
    if (id == 0) return;
    if (clips_.size() <= id) clips_.resize(id + 1);
    for (Voice& v : voices_)
        if (v.live && v.clip == id) v.live = false;  // nothing plays on from a replaced clip
    clips_[id] = clip.samples;
    if (clip.samples.empty() || waiting_.empty()) return;
    std::vector<Waiting> due;
    std::erase_if(waiting_, [&](const Waiting& w) {
        if (w.clip != id) return false;
        due.push_back(w);
        return true;
    });
    for (const Waiting& w : due) start(w.source, w.clip, w.volume, w.loop, w.paused);
}

void Mixer::forget_waiting(uint64_t source) {
    std::erase_if(waiting_, [&](const Waiting& w) { return w.source == source; });
}

Mixer::Voice* Mixer::find(uint64_t source) {
    for (Voice& v : voices_)
        if (v.live && v.source == source) return &v;
    return nullptr;
}

void Mixer::play(uint64_t source, ClipId clip, float volume, bool loop) {
    if (Voice* old = find(source)) old->live = false;
    forget_waiting(source);
    if (clip == 0) return;
    if (clip >= clips_.size() || clips_[clip].empty()) {
        if (!mixed_) waiting_.push_back({source, clip, volume, loop, false});
        return;
    }
    start(source, clip, volume, loop, false);
}

void Mixer::start(uint64_t source, ClipId clip, float volume, bool loop, bool paused) {
    Voice* slot = nullptr;
    for (Voice& v : voices_)
        if (!v.live) { slot = &v; break; }
    if (!slot)
        for (Voice& v : voices_)
            if (!v.loop && (!slot || v.started < slot->started)) slot = &v;
    if (!slot) return;  // every voice holds a loop: the new sound is the one dropped
    *slot = Voice{true, source, next_start_++, clip, 0.0, std::clamp(volume, 0.0f, 1.0f), loop, paused};
}

void Mixer::stop(uint64_t source) {
    if (Voice* v = find(source)) v->live = false;
    forget_waiting(source);
}

void Mixer::set_paused(uint64_t source, bool paused) {
    if (Voice* v = find(source)) v->paused = paused;
    for (Waiting& w : waiting_)
        if (w.source == source) w.paused = paused;
}

size_t Mixer::playing() const {
    size_t n = 0;
    for (const Voice& v : voices_) n += v.live ? 1 : 0;
    return n;
}

void Mixer::mix(int16_t* out, size_t frames) {
    mixed_ = true;
    buffer_.assign(frames * 2, 0.0f);
    for (Voice& v : voices_) {
        if (!v.live || v.paused) continue;
        const std::vector<int16_t>& c = clips_[v.clip];
        const double len = double(c.size());
        float g = v.volume * (v.loop ? music_ : effects_) * master_ / 32768.0f;
        for (size_t i = 0; i < frames; ++i) {
            if (v.pos >= len) {
                if (!v.loop) { v.live = false; break; }
                v.pos = std::fmod(v.pos, len);
            }
            size_t k = size_t(v.pos);
            float frac = float(v.pos - double(k));
            float here = float(c[k]);
            float next = k + 1 < c.size() ? float(c[k + 1]) : (v.loop ? float(c[0]) : 0.0f);
            float x = (here + (next - here) * frac) * g;
            buffer_[2 * i] += x;
            buffer_[2 * i + 1] += x;
            v.pos += step_;
        }
    }
    compressor_.process(buffer_.data(), frames);
    limiter_.process(buffer_.data(), frames);
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = int16_t(std::lround(std::clamp(buffer_[i], -1.0f, 1.0f) * 32767.0f));
}

}  // namespace engine
