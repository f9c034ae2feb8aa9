/*
 * Turns JSON descriptions of sounds into float samples. Parsing goes through FieldReader, which
 * refuses unknown keys, wrong types and values out of range by throwing with the path of the
 * field, and the renderer relies on those ranges. render_sound places the voices in one buffer,
 * where render_voice adds an oscillator or noise shaped by filters, envelope and drive; fades and
 * normalisation follow. Music uses the same parse_voice and render_voice but brings its own
 * pitches and gate. Randomness comes from the seeds passed in, so equal input renders equal
 * samples.
 */
#include "engine/audio/voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

namespace engine::synth {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// JSON field reading

void content_error(const std::string& path, const std::string& what) {
    throw std::runtime_error((path.empty() ? std::string("(top)") : path) + ": " + what);
}

std::string join_path(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "/" + key;
}

static std::string format_number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

FieldReader::FieldReader(const json& j, std::string path, std::initializer_list<const char*> allowed)
    : j_(j), path_(std::move(path)) {
    if (!j_.is_object()) content_error(path_, "expected an object");
    for (auto it = j_.begin(); it != j_.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (known) continue;
        std::string list;
        for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        content_error(join_path(path_, it.key()), "unknown key (expected one of " + list + ")");
    }
}

const json& FieldReader::at(const char* key) const {
    if (!j_.contains(key)) content_error(path_of(key), "missing");
    return j_.at(key);
}

static double checked_number(const json& v, const std::string& path, double lo, double hi) {
    if (!v.is_number()) content_error(path, "expected a number");
    double x = v.get<double>();
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    if (!(x >= lo && x <= hi))
        content_error(path, "expected a number in " + format_number(lo) + ".." + format_number(hi) +
                                ", got " + format_number(x));
    return x;
}

double FieldReader::number(const char* key, double fallback, double lo, double hi) const {
    return has(key) ? checked_number(j_.at(key), path_of(key), lo, hi) : fallback;
}

double FieldReader::required_number(const char* key, double lo, double hi) const {
    return checked_number(at(key), path_of(key), lo, hi);
}

int FieldReader::integer(const char* key, int fallback, int lo, int hi) const {
    if (!has(key)) return fallback;
    const json& v = j_.at(key);
    if (!v.is_number() || v.get<double>() != std::floor(v.get<double>()))
        content_error(path_of(key), "expected a whole number");
    return int(checked_number(v, path_of(key), lo, hi));
}

int FieldReader::choice(const char* key, int fallback, const std::vector<std::string>& options) const {
    if (!has(key)) return fallback;
    const json& v = j_.at(key);
    // The result is the option's position, which parse_voice casts to an enum, so option lists
    // must follow the enumerators' order. A value that is not a string ends at the same message as
    // an unknown one.
    if (v.is_string())
        for (size_t i = 0; i < options.size(); ++i)
            if (v.get<std::string>() == options[i]) return int(i);
    std::string list;
    for (auto& o : options) list += (list.empty() ? "" : ", ") + o;
    content_error(path_of(key), "expected one of " + list);
}

std::string FieldReader::string(const char* key) const {
    const json& v = at(key);
    if (!v.is_string()) content_error(path_of(key), "expected a string");
    return v.get<std::string>();
}

Glide read_glide(const FieldReader& r, const char* key, Glide fallback, double lo, double hi) {
    // The fallback is returned unchecked, so callers can pass a value outside lo..hi to mean off,
    // as parse_voice does with 0 for the filters.
    if (!r.has(key)) return fallback;
    const json& v = r.at(key);
    const std::string path = r.path_of(key);
    if (v.is_number()) {
        double x = checked_number(v, path, lo, hi);
        return {x, x};
    }
    if (!v.is_array() || v.size() != 2) content_error(path, "expected a number or [start, end]");
    return {checked_number(v[0], path + "/0", lo, hi), checked_number(v[1], path + "/1", lo, hi)};
}

// ---------------------------------------------------------------------------------------------
// Voice parsing

VoiceDef parse_voice(const json& j, const std::string& path, bool in_music) {
    // In music the note supplies frequency, start and length, so those keys are refused there and
    // pitch is an offset in semitones.
    FieldReader r = in_music
        ? FieldReader(j, path, {"wave", "pitch", "sweep", "sweep_time", "duty", "attack", "decay",
                                "sustain", "release", "vibrato", "lowpass", "highpass", "q", "volume",
                                "unison", "spread", "steps", "step_time", "drive"})
        : FieldReader(j, path, {"wave", "freq", "sweep", "sweep_time", "duty", "start", "length",
                                "attack", "decay", "sustain", "release", "vibrato", "lowpass",
                                "highpass", "q", "volume", "unison", "spread", "steps", "step_time",
                                "drive"});
    VoiceDef v;
    if (!r.has("wave")) content_error(r.path_of("wave"), "missing");
    v.wave = Wave(r.choice("wave", 0, {"sine", "square", "saw", "triangle", "noise", "bandnoise"}));
    // BandNoise needs a frequency as the centre of its filter; plain noise ignores it.
    const bool needs_freq = v.wave != Wave::Noise;
    if (in_music) {
        v.freq = read_glide(r, "pitch", {0, 0}, -48, 48);
    } else {
        if (needs_freq && !r.has("freq")) content_error(r.path_of("freq"), "missing");
        v.freq = read_glide(r, "freq", {440, 440}, 1, 20000);
        v.start = r.number("start", 0, 0, 30);
        // 0 means until the end of the sound; see render_sound.
        v.length = r.number("length", 0, 0, 30);
    }
    v.sweep = Sweep(r.choice("sweep", 1, {"linear", "exp", "fast", "slow"}));
    // 0 makes the sweep last as long as the voice.
    v.sweep_time = r.number("sweep_time", 0, 0, 30);
    v.duty = r.number("duty", 0.5, 0.01, 0.99);
    v.attack = r.number("attack", 0.002, 0, 30);
    v.decay = r.number("decay", 0, 0, 30);
    v.sustain = r.number("sustain", 1, 0, 1);
    v.release = r.number("release", 0.03, 0, 30);
    if (r.has("vibrato")) {
        FieldReader vr(r.at("vibrato"), r.path_of("vibrato"), {"rate", "depth", "delay"});
        v.vibrato_rate = vr.required_number("rate", 0, 100);
        v.vibrato_depth = vr.required_number("depth", 0, 24);
        v.vibrato_delay = vr.number("delay", 0, 0, 30);
    }
    // Start 0 turns the filter off. The lower limit of 10 keeps given values above zero, since
    // glide_at divides by the start.
    v.lowpass = read_glide(r, "lowpass", {0, 0}, 10, 22000);
    v.highpass = read_glide(r, "highpass", {0, 0}, 10, 22000);
    v.q = r.number("q", 2, 0.3, 50);
    v.volume = r.number("volume", 1, 0, 4);
    // The limit of 7 is the size of the ratio and phase arrays in render_voice; raise them
    // together.
    v.unison = r.integer("unison", 1, 1, 7);
    v.spread = r.number("spread", 0, 0, 200);
    if (r.has("steps")) {
        const json& s = r.at("steps");
        if (!s.is_array() || s.empty()) content_error(r.path_of("steps"), "expected a list of semitones");
        for (size_t i = 0; i < s.size(); ++i)
            v.steps.push_back(checked_number(s[i], r.path_of("steps") + "/" + std::to_string(i), -48, 48));
    }
    // Never zero, because render_voice divides by it.
    v.step_time = r.number("step_time", 0.05, 0.001, 10);
    v.drive = r.number("drive", 0, 0, 1);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Voice rendering

namespace {

constexpr int kSineBits = 12;
constexpr int kSineSize = 1 << kSineBits;
constexpr double kTwoPi = 2 * std::numbers::pi;

// One entry more than the table size, so table_sine can read t[i + 1] for the last step of the
// circle without wrapping.
const std::array<float, kSineSize + 1>& sine_table() {
    static const auto table = [] {
        std::array<float, kSineSize + 1> t{};
        for (int i = 0; i <= kSineSize; ++i) t[i] = float(std::sin(kTwoPi * i / kSineSize));
        return t;
    }();
    return table;
}

// phase must be in [0, 1). Reads between two entries in proportion: phase 0.0001 is x = 0.4096,
// about 41% of the way from entry 0 to entry 1.
inline double table_sine(const std::array<float, kSineSize + 1>& t, double phase) {
    double x = phase * kSineSize;
    int i = int(x);
    double f = x - i;
    return t[i] + (t[i + 1] - t[i]) * f;
}

// Smooths the step of a naive square or saw so high notes do not alias into a harsh buzz.
inline double poly_blep(double t, double dt) {
    // t is the phase since the step and dt the phase per sample; only the samples next to the step
    // are changed. With dt 0.01, t = 0.005 gives -0.25 and t = 0.995 gives 0.25.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

struct Rng {
    uint32_t s;
    // The shifts and xors below turn 0 into 0 for ever, so a zero state is replaced.
    explicit Rng(uint32_t seed) : s(seed ^ 0x9E3779B9u) { if (s == 0) s = 1; }
    double next() {  // uniform in [-1, 1)
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return double(s) * (2.0 / 4294967296.0) - 1.0;
    }
};

// Bends sweep progress while keeping 0 and 1 in place: halfway, Fast is at 0.875 and Slow at
// 0.125. Linear and Exp both pass through; render_voice tells them apart.
double shape_sweep(Sweep s, double x) {
    switch (s) {
        case Sweep::Fast: return 1 - (1 - x) * (1 - x) * (1 - x);
        case Sweep::Slow: return x * x * x;
        default: return x;
    }
}

double glide_at(Glide g, double u) {
    if (g.start == g.end) return g.start;
    // Moves by equal ratios, as pitch is heard: 200 to 800 is at 400 halfway.
    return g.start * std::pow(g.end / g.start, u);
}

// Attack, decay and sustain level while the note is held. A zero attack or decay fails its test,
// so it is never divided by. The decay is cubic: with sustain 0.4, halfway down the level is 0.4 +
// 0.6 * 0.125 = 0.475.
double held_level(const VoiceDef& v, double t) {
    if (t < v.attack) return t / v.attack;
    t -= v.attack;
    if (t < v.decay) {
        double x = 1 - t / v.decay;
        return v.sustain + (1 - v.sustain) * x * x * x;
    }
    return v.sustain;
}

// The release falls from the level reached at the gate, so a note let go during its attack does
// not jump to full level first. Halfway through, the squared curve is at a quarter of that level.
double envelope(const VoiceDef& v, double t, double gate, double level_at_gate) {
    if (t < gate) return held_level(v, t);
    double x = v.release > 0 ? 1 - (t - gate) / v.release : 0;
    return x > 0 ? level_at_gate * x * x : 0;
}

}  // namespace

void render_voice(const VoiceDef& v, double f0, double f1, double gate, double gain, uint32_t seed,
                  float* out, size_t n) {
    constexpr size_t kBlock = 16;  // pitch and filter coefficients are updated once per block
    const double dur = voice_duration(v, gate);
    const size_t total = std::min(n, size_t(std::ceil(dur * kRate)));
    if (total == 0) return;
    const double sweep_len = v.sweep_time > 0 ? v.sweep_time : dur;
    const bool noise = v.wave == Wave::Noise || v.wave == Wave::BandNoise;
    const int voices = noise ? 1 : v.unison;
    const auto& table = sine_table();

    Rng rng(seed);
    std::array<double, 7> ratio{}, phase{};
    for (int i = 0; i < voices; ++i) {
        // Spreads the copies evenly around the note: 3 voices with a spread of 20 get -10, 0 and
        // +10 cents.
        double cents = voices > 1 ? v.spread * (double(i) / (voices - 1) - 0.5) : 0;
        ratio[i] = std::pow(2.0, cents / 1200);
        // Random start phases keep the copies from starting in step and adding up to one loud
        // peak; a lone voice starts at 0.
        phase[i] = voices > 1 ? 0.5 * (rng.next() + 1) : 0;
    }
    const double unison_gain = 1 / std::sqrt(double(voices));
    const double level_at_gate = held_level(v, gate);
    const bool use_lp = v.lowpass.start > 0, use_hp = v.highpass.start > 0;
    // Filter memory lives outside the block loop; resetting it per block would click every 16
    // samples.
    double lp = 0, hp = 0, ic1 = 0, ic2 = 0;
    const double pre = 1 + 8 * v.drive;
    const double drive_norm = 1 / std::tanh(pre);
    const double out_gain = gain * v.volume;

    for (size_t b = 0; b < total; b += kBlock) {
        const double t = double(b) / kRate;
        double f = 0;
        {
            // Past sweep_len the pitch stays at f1. Halfway from 200 to 800, Linear is at 500 and
            // Exp at 400.
            double x = shape_sweep(v.sweep, std::min(t / sweep_len, 1.0));
            if (f0 == f1) f = f0;
            else f = v.sweep == Sweep::Linear ? f0 + (f1 - f0) * x : f0 * std::pow(f1 / f0, x);
        }
        if (!v.steps.empty()) {
            // The last step is held, not looped: {0, 4, 7} at 0.05 s per step stays at 7 from
            // about 0.1 s on.
            size_t i = std::min(size_t(t / v.step_time), v.steps.size() - 1);
            f *= std::exp2(v.steps[i] / 12);
        }
        if (v.vibrato_depth > 0 && t > v.vibrato_delay) {
            double tv = t - v.vibrato_delay;
            double depth = v.vibrato_depth * std::min(1.0, tv / 0.15);  // eases in
            f *= std::exp2(depth / 12 * std::sin(kTwoPi * v.vibrato_rate * tv));
        }
        // Besides limiting aliasing, this bounds the phase step: detuned by at most 100 cents it
        // stays below 0.48, so one subtraction is enough to wrap a phase and poly_blep's two
        // ranges do not meet.
        f = std::clamp(f, 1.0, 0.45 * kRate);
        const double dt = f / kRate;
        const double u = t / dur;
        const double a_lp = use_lp ? 1 - std::exp(-kTwoPi * glide_at(v.lowpass, u) / kRate) : 0;
        const double a_hp = use_hp ? 1 - std::exp(-kTwoPi * glide_at(v.highpass, u) / kRate) : 0;
        double s1 = 0, s2 = 0, s3 = 0, band_k = 0, band_gain = 0;
        if (v.wave == Wave::BandNoise) {
            // Band-pass state-variable filter centred on the voice frequency. The gain makes up
            // for the energy a narrow band removes, so sweeps keep an even loudness.
            double fc = std::clamp(f, 20.0, 0.45 * kRate);
            double g = std::tan(std::numbers::pi * fc / kRate);
            band_k = 1 / v.q;
            s1 = 1 / (1 + g * (g + band_k));
            s2 = g * s1;
            s3 = g * s2;
            band_gain = std::min(30.0, 0.5 * std::sqrt(v.q * 0.5 * kRate / fc));
        }

        const size_t end = std::min(b + kBlock, total);
        const size_t count = end - b;
        std::array<double, kBlock> y{};
        switch (v.wave) {
            case Wave::Sine:
                for (int i = 0; i < voices; ++i) {
                    double p = phase[i], d = dt * ratio[i];
                    for (size_t k = 0; k < count; ++k) {
                        y[k] += table_sine(table, p);
                        p += d;
                        if (p >= 1) p -= 1;
                    }
                    phase[i] = p;
                }
                break;
            case Wave::Square:
                for (int i = 0; i < voices; ++i) {
                    double p = phase[i], d = dt * ratio[i];
                    const double dc = 2 * v.duty - 1;  // removed so any duty is centred on zero
                    for (size_t k = 0; k < count; ++k) {
                        // p2 is the phase counted from the falling edge at p = duty, so the second
                        // poly_blep smooths that edge while the first smooths the rising one at 0.
                        double p2 = p + 1 - v.duty;
                        if (p2 >= 1) p2 -= 1;
                        y[k] += (p < v.duty ? 1.0 : -1.0) + poly_blep(p, d) - poly_blep(p2, d) - dc;
                        p += d;
                        if (p >= 1) p -= 1;
                    }
                    phase[i] = p;
                }
                break;
            case Wave::Saw:
                for (int i = 0; i < voices; ++i) {
                    double p = phase[i], d = dt * ratio[i];
                    for (size_t k = 0; k < count; ++k) {
                        y[k] += 2 * p - 1 - poly_blep(p, d);
                        p += d;
                        if (p >= 1) p -= 1;
                    }
                    phase[i] = p;
                }
                break;
            case Wave::Triangle:
                for (int i = 0; i < voices; ++i) {
                    double p = phase[i], d = dt * ratio[i];
                    for (size_t k = 0; k < count; ++k) {
                        y[k] += 4 * std::abs(p - 0.5) - 1;
                        p += d;
                        if (p >= 1) p -= 1;
                    }
                    phase[i] = p;
                }
                break;
            case Wave::Noise:
                for (size_t k = 0; k < count; ++k) y[k] = rng.next();
                break;
            case Wave::BandNoise:
                for (size_t k = 0; k < count; ++k) {
                    double v3 = rng.next() - ic2;
                    double v1 = s1 * ic1 + s2 * v3;
                    double v2 = ic2 + s2 * ic1 + s3 * v3;
                    // ic1 and ic2 carry the filter state to the next sample and the next block, so
                    // v1 and v2 must be worked out before either changes.
                    ic1 = 2 * v1 - ic1;
                    ic2 = 2 * v2 - ic2;
                    y[k] = band_k * v1 * band_gain;
                }
                break;
        }
        // The envelope moves slowly next to the block length, so it is interpolated across it.
        const double env0 = envelope(v, t, gate, level_at_gate) * unison_gain;
        // Taken a full block ahead even when the last block is short, so the slope stays right.
        const double env1 = envelope(v, double(b + kBlock) / kRate, gate, level_at_gate) * unison_gain;
        const double env_step = (env1 - env0) / kBlock;
        for (size_t k = 0; k < count; ++k) {
            double x = y[k];
            if (use_lp) x = lp += a_lp * (x - lp);
            if (use_hp) {
                hp += a_hp * (x - hp);
                x -= hp;
            }
            x *= env0 + env_step * double(k);
            // Driven after the envelope, so a fading note is also distorted less, and before
            // out_gain, so velocity and volume change loudness and not tone. At drive 0.25, pre is
            // 3 and an input of 1 still comes out as 1.
            if (v.drive > 0) x = std::tanh(x * pre) * drive_norm;
            out[b + k] += float(x * out_gain);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sound effects

SoundDef parse_sound(const json& j, const std::string& path) {
    FieldReader r(j, path, {"length", "gain", "voices", "comment"});
    SoundDef s;
    s.length = r.required_number("length", 0.005, 30);
    s.gain = r.number("gain", 1, 0.01, 1);
    const json& voices = r.at("voices");
    if (!voices.is_array() || voices.empty())
        content_error(r.path_of("voices"), "expected a list of voices");
    for (size_t i = 0; i < voices.size(); ++i) {
        std::string vp = r.path_of("voices") + "/" + std::to_string(i);
        s.voices.push_back(parse_voice(voices[i], vp, false));
        // render_sound counts on this: the time left after start must be above zero.
        if (s.voices.back().start >= s.length)
            content_error(vp + "/start", "starts after the sound has ended");
    }
    return s;
}

void normalize(std::vector<float>& x, double level) {
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::abs(v));
    // Leaves silence alone rather than dividing by a peak near zero. Otherwise quiet input is
    // raised as well as loud input lowered.
    if (peak < 1e-9f) return;
    const float k = float(level / peak);
    for (float& v : x) v *= k;
}

std::vector<float> render_sound(const SoundDef& s, uint32_t seed) {
    const size_t n = size_t(std::lround(s.length * kRate));
    std::vector<float> buf(n, 0.0f);
    for (size_t i = 0; i < s.voices.size(); ++i) {
        const VoiceDef& v = s.voices[i];
        const size_t start = std::min(n, size_t(std::lround(v.start * kRate)));
        const double len = v.length > 0 ? v.length : s.length - v.start;
        const size_t count = std::min(n - start, size_t(std::ceil(len * kRate)));
        // Ends the hold early enough for the release to fit: 0.5 s with a release of 0.1 has a
        // gate of 0.4. A release longer than the voice leaves a gate of 0.
        const double gate = std::max(0.0, len - v.release);
        render_voice(v, v.freq.start, v.freq.end, gate, 1.0, seed + uint32_t(i) * 7919u,
                     buf.data() + start, count);
    }
    // Short raised-cosine fades so no sound starts or stops with a click.
    const size_t fade_in = std::min(n / 4, size_t(0.0015 * kRate));
    // A quarter of the sound at most, so the fades cannot meet: a 5 ms sound fades out over 1.25
    // ms, not 6.
    const size_t fade_out = std::min(n / 4, size_t(0.006 * kRate));
    for (size_t i = 0; i < fade_in; ++i)
        buf[i] *= float(0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(fade_in)));
    for (size_t i = 0; i < fade_out; ++i)
        buf[n - 1 - i] *= float(0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(fade_out)));
    // After the fades, since they can lower the peak that is measured here.
    normalize(buf, kPeakLevel * s.gain);
    return buf;
}

uint32_t hash_name(const std::string& s) {
    uint32_t h = 2166136261u;
    // Unsigned bytes and wrapping 32-bit arithmetic give the same seed on every platform, which
    // std::hash does not promise.
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace engine::synth
