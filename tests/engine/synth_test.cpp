/*
 * Renders sounds and music from JSON definitions and measures the resulting samples: length, peak,
 * pitch, energy and the step across the loop point. The shipped content is loaded from disk and
 * held to general limits, while finer behaviour is tested on two small built-in definitions. Those
 * are changed through JSON pointer edits, so a test states only what differs from a working
 * definition. The same edits break one field at a time to check that the error message starts with
 * that field's path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "engine/audio/synth.h"

using engine::Clip;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The folder set at build time wins if it exists. Otherwise the usual places relative to the
// working directory are tried, and one counts only if it has a sounds folder. An empty path means
// nothing was found.
fs::path content_dir() {
#ifdef NOVALINE_CONTENT_DIR
    if (fs::is_directory(NOVALINE_CONTENT_DIR)) return NOVALINE_CONTENT_DIR;
#endif
    for (const char* p : {"../content", "content", "../../content"})
        if (fs::is_directory(fs::path(p) / "sounds")) return p;
    return {};
}

std::vector<fs::path> json_files(const std::string& kind) {
    std::vector<fs::path> files;
    const fs::path dir = content_dir() / kind;
    // A missing folder gives an empty list instead of an exception, so callers must assert that
    // the list is not empty or their loops would pass without testing anything.
    if (!fs::is_directory(dir)) return files;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the order of the tests and their output the
    // same on each machine.
    std::sort(files.begin(), files.end());
    return files;
}

json load(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

int peak_of(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    return peak;
}

/// Frequency of a steady tone from its rising zero crossings between samples a and b.
double measured_hz(const std::vector<int16_t>& s, size_t a, size_t b) {
    // Between the first and the last crossing lie count - 1 whole periods. With 11 crossings
    // spread over 1002 samples, that is 10 * 44100 / 1002, about 440.1 Hz. Measuring a long
    // stretch evens out the rounding of each crossing to a whole sample.
    size_t first = 0, last = 0, count = 0;
    for (size_t i = a + 1; i < b; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (count == 0) first = i;
            last = i;
            ++count;
        }
    // Fewer than two crossings give no period to measure, and the 0 returned also avoids a
    // division by zero.
    return count < 2 ? 0 : (count - 1) * double(engine::kAudioRate) / double(last - first);
}

// Only runtime_error is turned into text. Another exception type escapes and fails the test, and
// the text for no error matches none of the expected messages.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

/// Applies each {"/json/pointer": value} edit; a null value removes the field.
json edited(json j, const json& edits) {
    for (auto& [ptr, value] : edits.items()) {
        json::json_pointer p(ptr);
        // Removal goes through the parent object and the last part of the pointer, so it works for
        // object fields and not for list entries. Assigning to the index just past the end of a
        // list, such as /voices/1 on a single voice, appends to it.
        if (value.is_null()) j[p.parent_pointer()].erase(p.back());
        else j[p] = value;
    }
    return j;
}

const json kSine = json::parse(R"({
    "length": 0.5,
    "voices": [ { "wave": "sine", "freq": 1000, "attack": 0.01, "release": 0.05 } ]
})");

// One bar at 120 bpm of 8 steps (2 per beat) = 2 s, with a sine lead and a kick.
const json kTune = json::parse(R"({
    "tempo": 120, "steps_per_beat": 2, "loop_bars": 1,
    "instruments": {
        "lead": { "voices": [ { "wave": "sine", "attack": 0.01, "release": 0.05 } ] },
        "drums": { "kit": { "kick": { "length": 0.2, "voices": [
            { "wave": "sine", "freq": [150, 50], "decay": 0.15, "sustain": 0 } ] } } }
    },
    "patterns": { "a": { "lead": "A4 - - - . . . .", "drums": "k ." } },
    "song": ["a"]
})");

}  // namespace

TEST(Synth, EveryGameSoundAndTuneIsPresent) {
    ASSERT_FALSE(content_dir().empty()) << "content directory not found";
    for (const char* name : {"shot_player", "shot_enemy", "shot_laser", "hit", "explosion_small",
                             "explosion_big", "rocket_launch", "rocket_boost", "star_launch", "pickup",
                             "click", "boot"})
        EXPECT_TRUE(fs::exists(content_dir() / "sounds" / (std::string(name) + ".json"))) << name;
    for (const char* name : {"music_menu", "music_level_a", "music_level_b", "music_level_c", "music_boss"})
        EXPECT_TRUE(fs::exists(content_dir() / "music" / (std::string(name) + ".json"))) << name;
}

TEST(Synth, EverySoundRendersCleanly) {
    const auto files = json_files("sounds");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        const std::string name = f.stem().string();
        SCOPED_TRACE(name);
        const json def = load(f);
        const Clip c = engine::synthesize_sound(name, def);
        EXPECT_EQ(c.name, name);
        // The length in seconds must give the nearest whole number of samples: 0.5 s at 44100
        // samples per second is 22050.
        ASSERT_EQ(c.samples.size(), size_t(std::lround(def.at("length").get<double>() * engine::kAudioRate)));
        // Normalised to -3 dBFS (scaled by the sound's gain): loud enough, never at full scale.
        const double gain = def.value("gain", 1.0);
        // -3 dB is a factor of 10^(-3/20), about 0.708, so a sound with gain 1 peaks near 23199.
        // The tolerance is about 328 sample units.
        EXPECT_NEAR(peak_of(c.samples), 0.708 * gain * 32767, 0.01 * 32767);
        EXPECT_LT(peak_of(c.samples), 32767);
        // No click as it starts or stops.
        EXPECT_LE(std::abs(c.samples.front()), 64);
        EXPECT_LE(std::abs(c.samples.back()), 64);
        // Rendering the same definition twice must give identical samples, so a noise voice cannot
        // depend on state left over from the first run.
        EXPECT_EQ(engine::synthesize_sound(name, def).samples, c.samples) << "rendering is repeatable";
    }
}

TEST(Synth, EveryTuneRendersItsLoopAndJoinsSmoothly) {
    const auto files = json_files("music");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        const std::string name = f.stem().string();
        SCOPED_TRACE(name);
        const json def = load(f);
        const Clip c = engine::synthesize_music(name, def);
        // Bars times beats gives the number of beats, and 60 / tempo the seconds for each. One bar
        // of 4 beats at 120 bpm lasts 1 * 4 * 60 / 120 = 2 s.
        const double seconds = def.at("loop_bars").get<double>() * def.value("beats_per_bar", 4) * 60.0 /
                               def.at("tempo").get<double>();
        ASSERT_EQ(c.samples.size(), size_t(std::lround(seconds * engine::kAudioRate)));
        EXPECT_GE(seconds, 16.0);
        EXPECT_LE(seconds, 32.0);
        EXPECT_LT(peak_of(c.samples), 32767);
        // The lower limit follows the tune's gain, so one made quiet on purpose is not taken for a
        // failed render.
        EXPECT_GT(peak_of(c.samples), 0.6 * 32767 * def.value("gain", 1.0));
        // The step across the loop point is no sharper than the music right around it.
        const auto& s = c.samples;
        const size_t n = s.size();
        int local = 0;
        // Takes the largest step among the 255 at each end of the clip. The step from the last
        // sample to the first is left out, because it is the one being compared.
        for (size_t i = 1; i < 256; ++i) {
            local = std::max(local, std::abs(s[i] - s[i - 1]));
            local = std::max(local, std::abs(s[n - i] - s[n - i - 1]));
        }
        EXPECT_LE(std::abs(s[0] - s[n - 1]), local);
    }
}

TEST(Synth, SoundPitchFollowsFreqAndSweep) {
    const Clip steady = engine::synthesize_sound("t", kSine);
    // The clip has 22050 samples. Starting at 2000 leaves out the attack of 441 samples, and
    // stopping at 20000 avoids the quiet end.
    EXPECT_NEAR(measured_hz(steady.samples, 2000, 20000), 1000, 5);

    const Clip sweep = engine::synthesize_sound("t", edited(kSine, {{"/voices/0/freq", {2000, 500}}}));
    const size_t n = sweep.samples.size();
    // The pitch moves all the time, so each window gives an average. The early one must stay near
    // the 2000 Hz start and the late one near the 500 Hz end, which also fixes the direction of
    // the sweep.
    EXPECT_GT(measured_hz(sweep.samples, 500, n / 8), 1600);
    EXPECT_LT(measured_hz(sweep.samples, n - n / 6, n - 2500), 650);

    const Clip quiet = engine::synthesize_sound("t", edited(kSine, {{"/gain", 0.5}}));
    // Gain must act after the level is normalised; applied before, it would be evened out and both
    // peaks would match. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(peak_of(quiet.samples), 0.5 * peak_of(steady.samples), 2);
}

TEST(Synth, NotesPlayAtTheirPitch) {
    // Sharps, flats, several octaves and a lower-case letter are covered.
    const struct { const char* note; double hz; } cases[] = {
        {"A4", 440.0}, {"C4", 261.63}, {"F#3", 185.0}, {"Bb2", 116.54}, {"a5", 880.0}, {"C#6", 1108.73},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.note);
        const std::string line = std::string(c.note) + " - - - . . . .";
        // A single rest repeats through all eight steps, which silences the drums so that the zero
        // crossings belong to the lead alone.
        const Clip clip = engine::synthesize_music("t", edited(kTune, {{"/patterns/a/lead", line},
                                                                      {"/patterns/a/drums", "."}}));
        ASSERT_EQ(clip.samples.size(), size_t(2 * engine::kAudioRate));
        // The note is held for 4 of the 8 steps: measure inside that second.
        EXPECT_NEAR(measured_hz(clip.samples, 4000, 40000), c.hz, c.hz * 0.005);
    }
}

TEST(Synth, HoldsRestsAndRepeatsShapeTheTrack) {
    // Sums the squared samples between two times in seconds. The end must lie within the clip,
    // since the index is not checked.
    auto energy = [](const Clip& c, double from, double to) {
        double e = 0;
        for (size_t i = size_t(from * engine::kAudioRate); i < size_t(to * engine::kAudioRate); ++i)
            e += double(c.samples[i]) * c.samples[i];
        return e;
    };
    const json no_drums = {{"/patterns/a/drums", "."}};
    // "-" holds the note on, "." lets it go.
    const Clip held = engine::synthesize_music("t", edited(edited(kTune, no_drums), {{"/patterns/a/lead", "A4 - - - - - - ."}}));
    const Clip short_note = engine::synthesize_music("t", edited(edited(kTune, no_drums), {{"/patterns/a/lead", "A4 . . . . . . ."}}));
    // The short note is let go after 0.25 s and fades in 0.05 s, long before this window, while
    // the held one sounds until 1.75 s. The added 1 makes the test fail when both clips are
    // silent.
    EXPECT_GT(energy(held, 1.0, 1.5), 100 * energy(short_note, 1.0, 1.5) + 1);

    // The two-step drum track repeats through the eight-step pattern: a kick on every beat.
    const Clip drums = engine::synthesize_music("t", edited(kTune, {{"/patterns/a/lead", ". . . . . . . ."}}));
    for (int beat = 0; beat < 4; ++beat) {
        SCOPED_TRACE(beat);
        // Beats are 0.5 s apart and the kick lasts 0.2 s, so the first 0.1 s holds the hit and the
        // stretch from 0.3 to 0.45 s should be almost empty.
        EXPECT_GT(energy(drums, beat * 0.5, beat * 0.5 + 0.1), 50 * energy(drums, beat * 0.5 + 0.3, beat * 0.5 + 0.45) + 1);
    }
}

TEST(Synth, ANoteRingingPastTheLoopEndCarriesOnAtTheStart) {
    // The last step starts a long note: its tail must wrap to the start of the loop, so the
    // join is as smooth as the tone itself.
    const Clip c = engine::synthesize_music("t", edited(kTune, {{"/patterns/a/lead", ". . . . . . . A4"},
                                                                {"/patterns/a/drums", "."},
                                                                {"/instruments/lead/voices/0/release", 0.8}}));
    const auto& s = c.samples;
    const int peak = peak_of(s);
    // A 440 Hz sine moves at most 2*pi*440/44100 of its amplitude per sample.
    EXPECT_LE(std::abs(s.front() - s.back()), 0.07 * peak);
    // Two samples are added because one alone might fall on a zero crossing. A 440 Hz period is
    // about 100 samples, so these two, 30 apart, cannot both be near zero.
    EXPECT_GT(std::abs(s[100]) + std::abs(s[130]), 0.05 * peak) << "tail heard at the start";
}

TEST(Synth, SoundFormatErrorsNameTheField) {
    // Brace lists become JSON by their shape: pairs that start with a string, as in {{"depth",
    // 1}}, make an object, while {100, "x"} makes a list. Paths in the messages count list entries
    // from 0, so "freq/1" is the second number.
    const struct { json edits; const char* message; } cases[] = {
        {{{"/voices/0/wave", "sawtooth"}}, "voices/0/wave: expected one of sine, square, saw, triangle, noise"},
        {{{"/voices/1", {{"wave", "pulse"}}}}, "voices/1/wave: expected one of"},
        {{{"/voices/0/frq", 3}}, "voices/0/frq: unknown key"},
        {{{"/loudness", 3}}, "loudness: unknown key"},
        {{{"/length", "long"}}, "length: expected a number"},
        {{{"/length", nullptr}}, "length: missing"},
        {{{"/voices/0/duty", 2}}, "voices/0/duty: expected a number in 0.01..0.99, got 2"},
        {{{"/voices/0/freq", {1, 2, 3}}}, "voices/0/freq: expected a number or [start, end]"},
        {{{"/voices/0/freq", {100, "x"}}}, "voices/0/freq/1: expected a number"},
        {{{"/voices/0/freq", nullptr}}, "voices/0/freq: missing"},
        {{{"/voices/0/vibrato", {{"depth", 1}}}}, "voices/0/vibrato/rate: missing"},
        {{{"/voices/0/steps", {0, "up"}}}, "voices/0/steps/1: expected a number"},
        {{{"/voices/0/unison", 2.5}}, "voices/0/unison: expected a whole number"},
        {{{"/voices/0/start", 0.6}}, "voices/0/start: starts after the sound has ended"},
        {{{"/voices", json::array()}}, "voices: expected a list of voices"},
        {{{"/voices/0/pitch", 3}}, "voices/0/pitch: unknown key"},  // pitch belongs to music
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.edits.dump());
        const std::string err = error_of([&] { engine::synthesize_sound("t", edited(kSine, c.edits)); });
        // rfind with position 0 matches only at the very start, so the message must open with the
        // field's path, while the rest of a long message may go unlisted here.
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    }
}

TEST(Synth, MusicFormatErrorsNameTheField) {
    // Unlike list entries in paths, steps are counted from 1, and holds count too: in "A4 - H4"
    // the bad note is step 3. A track must fit a whole number of times into its pattern, so three
    // drum steps against eight are refused while the usual two repeat four times.
    const struct { json edits; const char* message; } cases[] = {
        {{{"/patterns/a/lead", "A4 - H4 - . . . ."}}, "patterns/a/lead: step 3: 'H4' is not a note"},
        {{{"/patterns/a/lead", "A4 - C#9 - . . . ."}}, "patterns/a/lead: step 3: 'C#9' is not a note"},
        {{{"/patterns/a/drums", "k x"}}, "patterns/a/drums: step 2: 'x' is not a drum hit"},
        {{{"/patterns/a/drums", "k s"}}, "patterns/a/drums: step 2: 's' needs a snare in the kit"},
        {{{"/patterns/a/drums", "k . ."}}, "patterns/a/drums: 3 steps do not repeat evenly"},
        {{{"/patterns/a/bass", "A2"}}, "patterns/a/bass: no instrument named 'bass'"},
        {{{"/patterns/a/lead", 5}}, "patterns/a/lead: expected a string of notes"},
        {{{"/song/1", "b"}}, "song/1: no pattern named 'b'"},
        {{{"/song/0", "a*0"}}, "song/0: expected name*count"},
        {{{"/loop_bars", 2}}, "song: the song lasts 1 bars but loop_bars is 2"},
        {{{"/tempo", nullptr}}, "tempo: missing"},
        {{{"/tempo", "fast"}}, "tempo: expected a number"},
        {{{"/instruments/lead/voices/0/freq", 440}}, "instruments/lead/voices/0/freq: unknown key"},
        {{{"/instruments/lead/voices/0/wave", "piano"}}, "instruments/lead/voices/0/wave: expected one of"},
        {{{"/instruments/drums/kit/kick/voices/0/wave", "boom"}}, "instruments/drums/kit/kick/voices/0/wave: expected one of"},
        {{{"/instruments/drums/kit/cowbell", kSine}}, "instruments/drums/kit/cowbell: unknown key"},
        {{{"/instruments/lead/kit", json::object()}}, "instruments/lead: needs either voices or kit"},
        {{{"/instruments/lead/echo", {{"feedback", 0.5}}}}, "instruments/lead/echo/steps: missing"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.edits.dump());
        // Both the edit and the rendering run inside the callback, so the text compared is what
        // the call itself threw.
        const std::string err = error_of([&] { engine::synthesize_music("t", edited(kTune, c.edits)); });
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    }
}
