#pragma once
// The voice model shared by sound effects and music instruments, and the JSON field reader
// both formats use. Internal to the audio synthesiser.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace engine::synth {

inline constexpr double kRate = 44100.0;
/// Peak level that clips are normalised to: -3 dBFS.
inline constexpr double kPeakLevel = 0.7079457843841379;

/// Throws std::runtime_error("<path>: <what>").
[[noreturn]] void content_error(const std::string& path, const std::string& what);
std::string join_path(const std::string& path, const std::string& key);

/// Reads the fields of one JSON object, rejecting unknown keys and wrong types with the
/// field's path inside the file, so a content designer can find the mistake.
class FieldReader {
public:
    FieldReader(const nlohmann::json& j, std::string path, std::initializer_list<const char*> allowed);
    bool has(const char* key) const { return j_.contains(key); }
    const nlohmann::json& at(const char* key) const;  ///< throws "missing" if absent
    std::string path_of(const char* key) const { return join_path(path_, key); }
    const std::string& path() const { return path_; }
    /// A number in [lo, hi]; `fallback` when absent.
    double number(const char* key, double fallback, double lo, double hi) const;
    double required_number(const char* key, double lo, double hi) const;
    int integer(const char* key, int fallback, int lo, int hi) const;
    /// One of `options`; returns its index, or `fallback` when absent.
    int choice(const char* key, int fallback, const std::vector<std::string>& options) const;
    std::string string(const char* key) const;

private:
    const nlohmann::json& j_;
    std::string path_;
};

/// A value that may glide: written as a number or as [start, end].
struct Glide {
    double start = 0, end = 0;
};
Glide read_glide(const FieldReader& r, const char* key, Glide fallback, double lo, double hi);

enum class Wave { Sine, Square, Saw, Triangle, Noise, BandNoise };
enum class Sweep { Linear, Exp, Fast, Slow };

/// One layer of a sound: an oscillator or noise source, its pitch path, envelope and filters.
struct VoiceDef {
    Wave wave = Wave::Sine;
    /// Hz for sound effects; semitones from the played note for music instruments.
    Glide freq{440, 440};
    Sweep sweep = Sweep::Exp;
    double sweep_time = 0;  ///< seconds the glide takes; 0 = the whole voice
    double duty = 0.5;      ///< square only: fraction of the cycle spent high
    double start = 0;       ///< sound effects: delay before the voice begins
    double length = 0;      ///< sound effects: voice length; 0 = to the end of the sound
    double attack = 0.002, decay = 0, sustain = 1, release = 0.03;
    double vibrato_rate = 0, vibrato_depth = 0, vibrato_delay = 0;  ///< Hz, semitones, seconds
    Glide lowpass{0, 0}, highpass{0, 0};  ///< cutoff Hz over the voice; 0 = off
    double q = 2;                         ///< band noise only: higher = narrower, more tonal
    double volume = 1;
    int unison = 1;      ///< detuned copies, for a wider, softer tone
    double spread = 0;   ///< total unison detune in cents
    std::vector<double> steps;  ///< semitone offsets played in turn (arpeggio), last one held
    double step_time = 0.05;
    double drive = 0;    ///< 0..1 soft saturation after the envelope
};

/// Parses one voice; `in_music` reads "pitch" (semitones) in place of "freq" (Hz).
VoiceDef parse_voice(const nlohmann::json& j, const std::string& path, bool in_music);

/// Adds one voice into out[0..n): it is held for `gate` seconds, then released. `f0`/`f1` are
/// the start and end frequencies in Hz. Stops early at n samples.
void render_voice(const VoiceDef& v, double f0, double f1, double gate, double gain,
                  uint32_t seed, float* out, size_t n);

/// Seconds a voice held for `gate` keeps sounding (gate plus release).
inline double voice_duration(const VoiceDef& v, double gate) { return gate + v.release; }

/// A whole sound effect.
struct SoundDef {
    double length = 0;
    double gain = 1;
    std::vector<VoiceDef> voices;
};
SoundDef parse_sound(const nlohmann::json& j, const std::string& path);
/// Renders a sound normalised to kPeakLevel * gain with click-free ends.
std::vector<float> render_sound(const SoundDef& s, uint32_t seed);

/// Scales `x` so its peak is `level`; silence stays silence.
void normalize(std::vector<float>& x, double level);
uint32_t hash_name(const std::string& s);
/// Converts to 16-bit PCM, rounding and clamping.
std::vector<int16_t> to_pcm(const std::vector<float>& x);

}  // namespace engine::synth
