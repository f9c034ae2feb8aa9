// Music loops: instruments built from the sound-effect voice model, patterns of note strings,
// and a song that strings patterns together. See content/music/README.md for the format.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <sstream>
#include "engine/core/quote.h"
#include "engine/audio/synth.h"
#include "engine/audio/voice.h"

namespace engine {

namespace synth {
namespace {

using nlohmann::json;

// Drum kit pieces, in the order of the letters that play them in a pattern.
constexpr std::array<const char*, 6> kPieceNames = {"kick", "snare", "hat", "open_hat", "clap", "tom"};
// A letter's position here is also its index in kPieceNames and its bit in Token::drums, so the
// two lists have to stay in the same order: 's' is at 1, the snare, bit value 2.
constexpr const char* kPieceLetters = "kshoct";
constexpr int kKick = 0;

constexpr double kAccent = 1.25;  // "C4!"
constexpr double kSoft = 0.55;    // "C4'"

// Holds either voices, rendered anew for each note, or kit pieces, rendered once at parsing;
// parse_instrument refuses both or neither. A zero duck or echo_mix leaves that effect out.
struct Instrument {
    std::string name;
    bool is_kit = false;
    std::vector<VoiceDef> voices;
    std::array<std::vector<float>, kPieceNames.size()> pieces;  // pre-rendered, empty = absent
    double volume = 1;
    double duck = 0, duck_time = 0.18;
    double echo_steps = 0, echo_feedback = 0, echo_mix = 0, echo_lowpass = 0;
};

/// One step of a track.
struct Token {
    // Hold lengthens the note before it and makes no sound of its own; a Rest ends that note.
    enum Kind { Rest, Hold, Play } kind = Rest;
    std::vector<double> notes;  // Hz, pitched instruments
    unsigned drums = 0;         // bit per kit piece
    double velocity = 1;
};

// steps is the length of the longest track, and parse_patterns makes sure each track's length
// divides it: 16 steps run four times under 64, while 12 are refused.
struct Pattern {
    size_t steps = 0;
    std::map<size_t, std::vector<Token>> tracks;  // by instrument index
};

/// Note name to Hz: "C4", "F#3", "Bb2"; 0 when it is not a note.
double note_frequency(const std::string& s) {
    // Semitones above C, indexed from A. Octave numbers change at C, so A and B are the high end
    // of their octave.
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.size() < 2) return 0;
    char letter = char(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') return 0;
    int semi = kSemis[letter - 'A'];
    size_t i = 1;
    if (s[i] == '#') { ++semi; ++i; }
    else if (s[i] == 'b') { --semi; ++i; }
    // Exactly one character, an octave digit 0 to 8, must be left. For "C#" the length test fails
    // first, so s[i] is not read past the name.
    if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return 0;
    // C4 gives 12 * 5 + 0 = 60 and A4 gives 69, which is 440 Hz. An accidental may cross the
    // octave: Cb4 is 59, the same as B3.
    int midi = 12 * (s[i] - '0' + 1) + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Token parse_token(std::string s, const Instrument& ins, const std::string& path) {
    Token t;
    if (s == ".") return t;
    if (s == "-") { t.kind = Token::Hold; return t; }
    t.kind = Token::Play;
    if (s.size() > 1 && s.back() == '!') { t.velocity = kAccent; s.pop_back(); }
    else if (s.size() > 1 && s.back() == '\'') { t.velocity = kSoft; s.pop_back(); }
    if (ins.is_kit) {
        for (char c : s) {
            const char* p = std::strchr(kPieceLetters, c);
            if (!p)
                content_error(path, "'" + printable(s) + "' is not a drum hit (k kick, s snare, h hat, "
                                    "o open_hat, c clap, t tom, . rest)");
            int piece = int(p - kPieceLetters);
            if (ins.pieces[piece].empty())
                content_error(path, std::string("'") + c + "' needs a " + kPieceNames[piece] + " in the kit");
            t.drums |= 1u << piece;
        }
        return t;
    }
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, '+')) {
        double f = note_frequency(part);
        if (f <= 0)
            content_error(path, "'" + printable(s) + "' is not a note (expected e.g. C4, F#3, Bb2, C4+E4, . or -)");
        t.notes.push_back(f);
    }
    return t;
}

std::vector<Token> parse_track(const json& j, const Instrument& ins, const std::string& path) {
    // A track is one string, or a list of strings (say one per bar) played one after another.
    std::string text;
    if (j.is_string()) {
        text = j.get<std::string>();
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_string()) content_error(path + "/" + std::to_string(i), "expected a string of notes");
            // The space keeps the last word of one string from joining the first of the next, as
            // "C4" and "E4" would into "C4E4".
            text += " " + j[i].get<std::string>();
        }
    } else {
        content_error(path, "expected a string of notes or a list of them");
    }
    std::stringstream ss(text);
    std::vector<Token> tokens;
    std::string word;
    while (ss >> word) {
        if (word == "|") continue;  // bar lines are only for the reader
        tokens.push_back(parse_token(word, ins, path + ": step " + std::to_string(tokens.size() + 1)));
    }
    if (tokens.empty()) content_error(path, "no steps");
    return tokens;
}

Instrument parse_instrument(const std::string& name, const json& j, const std::string& path,
                            uint32_t seed) {
    // seed matters only to kits, whose pieces are rendered here; voices get a seed per note in
    // render_steps.
    FieldReader r(j, path, {"voices", "kit", "volume", "echo", "duck", "duck_time"});
    Instrument ins;
    ins.name = name;
    ins.volume = r.number("volume", 1, 0, 4);
    ins.duck = r.number("duck", 0, 0, 1);
    ins.duck_time = r.number("duck_time", 0.18, 0.01, 2);
    if (r.has("echo")) {
        FieldReader e(r.at("echo"), r.path_of("echo"), {"steps", "feedback", "mix", "lowpass"});
        ins.echo_steps = e.required_number("steps", 0.25, 64);
        ins.echo_feedback = e.number("feedback", 0.35, 0, 0.95);
        ins.echo_mix = e.number("mix", 0.3, 0, 1);
        ins.echo_lowpass = e.number("lowpass", 0, 0, 22000);
    }
    if (r.has("voices") == r.has("kit")) content_error(path, "needs either voices or kit");
    if (r.has("kit")) {
        ins.is_kit = true;
        std::vector<const char*> names(kPieceNames.begin(), kPieceNames.end());
        const json& kit = r.at("kit");
        const std::string kp = r.path_of("kit");
        FieldReader k(kit, kp, {"kick", "snare", "hat", "open_hat", "clap", "tom"});
        for (size_t p = 0; p < kPieceNames.size(); ++p) {
            if (!k.has(kPieceNames[p])) continue;
            SoundDef piece = parse_sound(k.at(kPieceNames[p]), k.path_of(kPieceNames[p]));
            // Rendering once makes each hit a plain mixed-in copy in render_steps. The seed moves
            // on with the piece, so two noisy pieces with the same settings do not sound
            // identical.
            ins.pieces[p] = render_sound(piece, seed + uint32_t(p) * 104729u);
        }
        return ins;
    }
    const json& voices = r.at("voices");
    if (!voices.is_array() || voices.empty())
        content_error(r.path_of("voices"), "expected a list of voices");
    for (size_t i = 0; i < voices.size(); ++i)
        ins.voices.push_back(parse_voice(voices[i], r.path_of("voices") + "/" + std::to_string(i), true));
    return ins;
}

/// Adds `src` into the loop `dst` from `start`, wrapping round so tails that ring past the end
/// of the loop sound at its beginning, as they do when the loop plays again.
void add_wrapped(std::vector<float>& dst, size_t start, const float* src, size_t n, double gain) {
    // dst must not be empty, or the remainder below divides by zero.
    const size_t len = dst.size();
    size_t at = start % len;
    const float g = float(gain);
    for (size_t i = 0; i < n; ++i) {
        dst[at] += src[i] * g;
        if (++at == len) at = 0;
    }
}

/// Tempo-synced feedback echo, run round the loop twice so its tail is continuous at the wrap.
void apply_echo(std::vector<float>& track, const Instrument& ins, double step_seconds) {
    const size_t n = track.size();
    // The delay must be shorter than the loop for the index below to stay in range, and at least
    // one sample, so that wet[i] is not built from itself.
    const size_t delay = std::clamp<size_t>(size_t(std::lround(ins.echo_steps * step_seconds * kRate)), 1, n - 1);
    const double a = ins.echo_lowpass > 0 ? 1 - std::exp(-2 * std::numbers::pi * ins.echo_lowpass / kRate) : 1;
    std::vector<float> wet(n, 0.0f);
    double lp = 0;
    // In the first pass the start of the loop reads wet samples that are still zero. The second
    // pass overwrites them, using the echo from the loop's end. track stays dry until both passes
    // are over, because the second reads it again.
    for (size_t pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            // With n 1000 and a delay of 100, sample 10 hears sample 910, from the end of the
            // previous time round.
            size_t j = i >= delay ? i - delay : i + n - delay;
            double x = track[j] + ins.echo_feedback * wet[j];
            lp += a * (x - lp);
            wet[i] = float(lp);
        }
    }
    for (size_t i = 0; i < n; ++i) track[i] += float(ins.echo_mix * wet[i]);
}

/// A parsed piece: its instruments and, for each, what it plays at every step of the song.
struct Score {
    std::vector<Instrument> instruments;
    std::map<std::string, Pattern> patterns;
    // These point at tokens inside patterns. Moving a Score keeps them valid, because the map's
    // nodes change owner without changing address; a copied Score would still point into the
    // original.
    std::vector<std::vector<const Token*>> timeline;  // [instrument][step], null = not playing
    size_t total_steps = 0;
    double step_seconds = 0;
    double gain = 1, drive = 0;
    uint32_t seed = 0;
    size_t samples() const { return step_sample(total_steps); }
    // Counted from the start of the loop, not by adding up rounded step lengths, so rounding does
    // not make the beat drift.
    size_t step_sample(size_t step) const { return size_t(std::llround(double(step) * step_seconds * kRate)); }
};

void parse_patterns(const FieldReader& r, Score& score) {
    auto find_instrument = [&](const std::string& n) -> long {
        for (size_t i = 0; i < score.instruments.size(); ++i) if (score.instruments[i].name == n) return long(i);
        return -1;
    };
    const json& pj = r.at("patterns");
    if (!pj.is_object() || pj.empty()) content_error("patterns", "expected an object of patterns");
    for (auto it = pj.begin(); it != pj.end(); ++it) {
        const std::string pp = "patterns/" + it.key();
        if (!it.value().is_object() || it.value().empty())
            content_error(pp, "expected an object of tracks, one per instrument");
        Pattern pat;
        for (auto tr = it.value().begin(); tr != it.value().end(); ++tr) {
            long ins = find_instrument(tr.key());
            if (ins < 0) content_error(pp + "/" + tr.key(), "no instrument named '" + printable(tr.key()) + "'");
            auto& tokens = pat.tracks[size_t(ins)] =
                parse_track(tr.value(), score.instruments[size_t(ins)], pp + "/" + tr.key());
            pat.steps = std::max(pat.steps, tokens.size());
        }
        // A shorter track repeats, so a one-bar beat can run under a four-bar melody.
        for (auto& [ins, tokens] : pat.tracks)
            if (pat.steps % tokens.size() != 0)
                content_error(pp + "/" + score.instruments[ins].name,
                              std::to_string(tokens.size()) + " steps do not repeat evenly into the pattern's " +
                                  std::to_string(pat.steps));
        score.patterns[it.key()] = std::move(pat);
    }
}

/// The song's pattern names ("name*3" repeats) in playing order.
std::vector<const Pattern*> parse_song(const FieldReader& r, const Score& score) {
    std::vector<const Pattern*> song;
    const json& sj = r.at("song");
    if (!sj.is_array() || sj.empty()) content_error("song", "expected a list of pattern names");
    for (size_t i = 0; i < sj.size(); ++i) {
        const std::string sp = "song/" + std::to_string(i);
        if (!sj[i].is_string()) content_error(sp, "expected a pattern name");
        std::string entry = sj[i].get<std::string>();
        int repeat = 1;
        if (auto star = entry.find('*'); star != std::string::npos) {
            // std::stoi throws on a missing count or one that is not a number; the 0 put in its
            // place fails the range check, so these cases share one message.
            try { repeat = std::stoi(entry.substr(star + 1)); } catch (...) { repeat = 0; }
            if (repeat < 1 || repeat > 64) content_error(sp, "expected name*count with a count of 1 to 64");
            entry = entry.substr(0, star);
        }
        auto p = score.patterns.find(entry);
        if (p == score.patterns.end()) content_error(sp, "no pattern named '" + printable(entry) + "'");
        for (int k = 0; k < repeat; ++k) song.push_back(&p->second);
    }
    return song;
}

// Reads the whole score and throws at the first fault. The order is fixed: pattern tracks look up
// instruments, the song looks up patterns, and the timeline needs the song's length.
Score parse_score(const std::string& name, const json& def) {
    FieldReader r(def, "", {"tempo", "steps_per_beat", "beats_per_bar", "loop_bars", "gain",
                            "drive", "instruments", "patterns", "song", "comment"});
    Score score;
    const double tempo = r.required_number("tempo", 30, 300);
    const int steps_per_beat = r.integer("steps_per_beat", 4, 1, 12);
    const int beats_per_bar = r.integer("beats_per_bar", 4, 1, 16);
    if (!r.has("loop_bars")) content_error("loop_bars", "missing");
    const int loop_bars = r.integer("loop_bars", 0, 1, 256);
    score.gain = r.number("gain", 1, 0.01, 1);
    score.drive = r.number("drive", 0, 0, 1);
    score.seed = hash_name(name);
    // A tempo of 120 with 4 steps per beat gives 60 / 120 / 4 = 0.125 s.
    score.step_seconds = 60.0 / tempo / steps_per_beat;

    const json& ij = r.at("instruments");
    if (!ij.is_object() || ij.empty()) content_error("instruments", "expected an object of instruments");
    for (auto it = ij.begin(); it != ij.end(); ++it)
        score.instruments.push_back(parse_instrument(it.key(), it.value(), "instruments/" + it.key(),
                                                     score.seed + uint32_t(score.instruments.size()) * 7u));
    parse_patterns(r, score);
    const std::vector<const Pattern*> song = parse_song(r, score);

    for (auto* p : song) score.total_steps += p->steps;
    const size_t steps_per_bar = size_t(steps_per_beat * beats_per_bar);
    // loop_bars repeats what the song already adds up to, as a check: at 16 steps per bar, three
    // patterns of 64 make 192 steps, or 12 bars.
    if (score.total_steps != size_t(loop_bars) * steps_per_bar) {
        std::ostringstream msg;
        msg << "the song lasts " << double(score.total_steps) / double(steps_per_bar)
            << " bars but loop_bars is " << loop_bars;
        content_error("song", msg.str());
    }

    score.timeline.assign(score.instruments.size(), std::vector<const Token*>(score.total_steps, nullptr));
    size_t at = 0;
    for (auto* p : song) {
        // A short track starts again inside the pattern. Instruments without a track here keep
        // null, which is silence and also ends a held note.
        for (auto& [ins, tokens] : p->tracks)
            for (size_t s = 0; s < p->steps; ++s) score.timeline[ins][at + s] = &tokens[s % tokens.size()];
        at += p->steps;
    }
    return score;
}

/// Pulls a track down under each kick and lets it swell back, so the mix breathes with the beat.
void apply_duck(std::vector<float>& track, const Instrument& ins, const std::vector<size_t>& kicks) {
    const size_t n = track.size();
    std::vector<float> press(n, 0.0f);
    const size_t dip = size_t(0.004 * kRate), rise = size_t(ins.duck_time * kRate);
    for (size_t k : kicks)
        for (size_t d = 0; d < dip + rise; ++d) {
            double x = d < dip ? double(d) / double(dip) : 1 - double(d - dip) / double(rise);
            float& p = press[(k + d) % n];
            // The larger press wins where kicks overlap, so two close kicks do not push the gain
            // below 1 - duck. Squaring eases the rise: halfway back x is 0.5 and the press 0.25,
            // so a duck of 0.6 leaves a gain of 0.85.
            p = std::max(p, float(d < dip ? x : x * x));
        }
    for (size_t s = 0; s < n; ++s) track[s] *= float(1 - ins.duck * press[s]);
}

/// Renders steps [from, to) of instrument `i`'s part of the loop, before its echo and volume.
void render_steps(const Score& score, size_t i, size_t from, size_t to, std::vector<float>& track, std::vector<float>& scratch) {
    const Instrument& ins = score.instruments[i];
    const auto& line = score.timeline[i];
    for (size_t s = from; s < to; ++s) {
        const Token* t = line[s];
        // Holds are skipped because the Play before them has already counted them; one with no
        // Play before it stays silent.
        if (!t || t->kind != Token::Play) continue;
        const size_t start = score.step_sample(s);
        if (ins.is_kit) {
            for (size_t p = 0; p < ins.pieces.size(); ++p)
                if (t->drums & (1u << p))
                    add_wrapped(track, start, ins.pieces[p].data(), ins.pieces[p].size(), t->velocity);
            continue;
        }
        // The search runs to the end of the song and not to `to`, so a note begun in one slice
        // gets its full length. "C4 - - ." has held = 3, a gate of 0.375 s at 0.125 s per step.
        // Notes are not held across the loop point.
        size_t held = 1;
        while (s + held < score.total_steps && line[s + held] && line[s + held]->kind == Token::Hold) ++held;
        const double gate = double(score.step_sample(s + held) - start) / kRate;
        for (size_t k = 0; k < t->notes.size(); ++k)
            for (size_t v = 0; v < ins.voices.size(); ++v) {
                const VoiceDef& vd = ins.voices[v];
                const size_t len = size_t(std::ceil(voice_duration(vd, gate) * kRate));
                // render_voice adds to its output, so the shared buffer is cleared for each voice.
                scratch.assign(len, 0.0f);
                const double f = t->notes[k];
                // Built from the note's place in the song, not from the slicing, so stepwise and
                // one-go renders match while repeats of a noisy note can still differ.
                const uint32_t seed = score.seed + uint32_t(i * 7919 + s * 131 + k * 17 + v);
                // In music freq is in semitones from the written note: 12 doubles the frequency.
                render_voice(vd, f * std::exp2(vd.freq.start / 12), f * std::exp2(vd.freq.end / 12), gate,
                             t->velocity, seed, scratch.data(), len);
                add_wrapped(track, start, scratch.data(), len, 1.0);
            }
    }
}

}  // namespace
}  // namespace synth

struct MusicSynthesis::State {
    std::string name;
    synth::Score score;
    std::vector<size_t> kicks;  ///< kick hits, for instruments that duck under the kick
    std::vector<float> mix, track, scratch;
    size_t instrument = 0, next_step = 0;
    Clip clip;
    bool done = false;
};

// The score is checked in full here, so step has no content errors to report. Kit pieces are
// rendered here too, so construction is not free.
MusicSynthesis::MusicSynthesis(const std::string& name, const nlohmann::json& def) : state_(std::make_unique<State>()) {
    using namespace synth;
    State& st = *state_;
    st.name = name;
    st.score = parse_score(name, def);
    const Score& score = st.score;
    // Kicks of each kit are gathered up front, because an instrument may duck under a kit that is
    // rendered after it.
    for (size_t i = 0; i < score.instruments.size(); ++i)
        if (score.instruments[i].is_kit)
            for (size_t s = 0; s < score.total_steps; ++s)
                if (const Token* t = score.timeline[i][s]; t && t->kind == Token::Play && (t->drums & (1u << kKick)))
                    st.kicks.push_back(score.step_sample(s));
    st.mix.assign(score.samples(), 0.0f);
    st.track.assign(score.samples(), 0.0f);
}

// Defined where State is complete, which std::unique_ptr needs to delete it.
MusicSynthesis::~MusicSynthesis() = default;

// Goes through the instruments in slices, then needs one more call to finish the mix. With 192
// steps, 32 per slice and 5 instruments that is 30 calls returning false and a 31st returning
// true.
bool MusicSynthesis::step() {
    using namespace synth;
    State& st = *state_;
    if (st.done) return true;
    const Score& score = st.score;
    if (st.instrument < score.instruments.size()) {
        const Instrument& ins = score.instruments[st.instrument];
        // A slice of one instrument's notes; once they are all in, its echo, duck and volume.
        const size_t to = std::min(score.total_steps, st.next_step + kStepsPerSlice);
        render_steps(score, st.instrument, st.next_step, to, st.track, st.scratch);
        st.next_step = to;
        if (to < score.total_steps) return false;
        // Echo comes before the duck so that the repeats dip under the kick as well.
        if (ins.echo_mix > 0) apply_echo(st.track, ins, score.step_seconds);
        if (ins.duck > 0 && !st.kicks.empty()) apply_duck(st.track, ins, st.kicks);
        for (size_t s = 0; s < st.mix.size(); ++s) st.mix[s] += float(ins.volume) * st.track[s];
        // render_steps adds into track, so it has to be silent before the next instrument.
        std::fill(st.track.begin(), st.track.end(), 0.0f);
        ++st.instrument;
        st.next_step = 0;
        return false;
    }
    std::vector<float>& mix = st.mix;
    if (score.drive > 0) {
        // Gentle saturation on the whole mix: rounds off the drum peaks so the loop sounds fuller
        // at the same peak level.
        normalize(mix, 1.0);
        // post maps a peak of 1 back to 1: at drive 0.5, pre is 3, so 0.3 rises to about 0.72
        // while 1 stays 1. This relies on the mix being normalised first.
        const double pre = 1 + 4 * score.drive, post = 1 / std::tanh(pre);
        for (float& x : mix) x = float(std::tanh(pre * x) * post);
    }
    normalize(mix, kPeakLevel * score.gain);
    st.clip = {st.name, to_pcm(mix)};
    st.mix = {};
    st.track = {};
    st.done = true;
    return true;
}

// Moves the clip out, so it can be taken once.
Clip MusicSynthesis::take() { return std::move(state_->clip); }

Clip synthesize_music(const std::string& name, const nlohmann::json& def) {
    MusicSynthesis music(name, def);
    while (!music.step()) {}
    return music.take();
}

}  // namespace engine
