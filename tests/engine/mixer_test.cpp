// The final mix: the limiter keeps every sample off full scale, voices are shared fairly, and a
// dense level mixed offline with the real sounds stays clean and evenly loud.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include "app/autopilot.h"
#include "app/session.h"
#include "engine/audio/mixer.h"
#include "engine/content/loader.h"

namespace engine {
namespace {

// Builds a sine that repeats about every 100 samples (2π / 0.0627). Amplitude is a fraction of
// full scale and has to stay within 1, or the cast to int16_t would go out of range.
Clip tone(const char* name, float amplitude, size_t samples = kAudioRate / 10) {
    Clip c{name, {}};
    for (size_t i = 0; i < samples; ++i)
        c.samples.push_back(int16_t(amplitude * 32767.0f * std::sin(float(i) * 0.0627f)));
    return c;
}

// Scans both channels of an interleaved buffer together, and gives 0 for an empty one.
int16_t peak(const std::vector<int16_t>& s) {
    int16_t p = 0;
    for (int16_t x : s) p = std::max<int16_t>(p, int16_t(std::abs(int(x))));
    return p;
}

TEST(Limiter, PassesQuietSoundAndHoldsLoudSumsUnderTheCeiling) {
    struct Case { const char* what; int voices; float amplitude; bool untouched; };
    const Case cases[] = {
        {"one quiet sound", 1, 0.08f, true},
        {"two quiet sounds", 2, 0.08f, true},
        {"twenty loud sounds at once", 20, 0.7f, false},
        {"every voice at full scale", 32, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m;
        m.load_clip(1, tone("t", c.amplitude));
        // Each voice gets its own source number and starts before the first mix, so the copies run
        // in phase and their peaks add up: twenty at 0.7 ask for 14 times full scale.
        for (int v = 0; v < c.voices; ++v) m.play(uint64_t(v + 1), 1, 1.0f, false);
        std::vector<int16_t> out(2 * 2048);
        m.mix(out.data(), 2048);
        // The ceiling is 0.7 of full scale, 22936 after the cast, plus one step for rounding.
        EXPECT_LE(peak(out), int16_t(0.7f * 32767.0f) + 1);
        if (c.untouched) {
            // Two voices at 0.08 must peak near 5243, give or take 655, so a limiter that turned
            // quiet sound down would fail here.
            EXPECT_NEAR(peak(out), c.voices * c.amplitude * 32767.0f, 0.02f * 32767.0f);
        }
    }
}

TEST(Mixer, ANewSoundTakesTheOldestOneShotButNeverALoop) {
    Mixer m;
    m.load_clip(1, tone("short", 0.1f));
    m.load_clip(2, tone("music", 0.1f));
    m.play(100, 2, 1.0f, true);  // the music, first of all
    // Starts at 1 because the music already holds a voice; together they fill the mixer exactly.
    // The music is also the oldest voice, so choosing by age alone would take it.
    for (uint64_t s = 1; s < Mixer::kVoices; ++s) m.play(s, 1, 1.0f, false);
    ASSERT_EQ(m.playing(), Mixer::kVoices);
    m.play(500, 1, 1.0f, false);  // takes source 1's voice, the oldest one-shot
    EXPECT_EQ(m.playing(), Mixer::kVoices);
    std::vector<int16_t> out(2 * 16);
    m.mix(out.data(), 16);
    // Only the music is left after every one-shot voice ends.
    std::vector<int16_t> rest(2 * kAudioRate / 5);
    // A fifth of a second is twice the length of the clips, so one-shots run out while the loop
    // wraps round.
    m.mix(rest.data(), kAudioRate / 5);
    EXPECT_EQ(m.playing(), 1u);
}

TEST(Mixer, AMixerToldItsDeviceRateLateMixesAsOneMadeForIt) {
    // The sound device may open after clips are taken and a sound has started.
    Mixer early, made(48000);
    // The 0.9 tone is above the limiter's ceiling, so the comparison covers limited output as well
    // as resampling.
    early.load_clip(1, tone("t", 0.9f));
    early.play(1, 1, 1, false);
    early.set_device_rate(48000);
    made.load_clip(1, tone("t", 0.9f));
    made.play(1, 1, 1, false);
    std::vector<int16_t> a(2 * 4800), b(2 * 4800);
    early.mix(a.data(), 4800);
    made.mix(b.data(), 4800);
    EXPECT_TRUE(a == b);
    // Two silent buffers would also compare equal, so this proves that something was played.
    EXPECT_GT(peak(a), 1000);
}

TEST(Mixer, ASoundAskedForBeforeItsClipArrivesStartsWithItUntilTheMixHasBegun) {
    struct Case {
        const char* what;
        bool stopped_first, mixed_first;
        bool heard;
    };
    const Case cases[] = {
        {"waited for", false, false, true},
        {"stopped while waiting", true, false, false},
        {"asked for once mixing runs: silence, as always", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m;
        std::vector<int16_t> out(2 * 512);
        // One mix call is enough to end the waiting period, even with nothing to play.
        if (c.mixed_first) m.mix(out.data(), 512);
        m.play(7, 1, 1, false);
        if (c.stopped_first) m.stop(7);
        // A sound still waiting for its clip does not count as playing, in any of the three cases.
        EXPECT_EQ(m.playing(), 0u);
        m.load_clip(1, tone("late", 0.5f));
        EXPECT_EQ(m.playing(), c.heard ? 1u : 0u);
        m.mix(out.data(), 512);
        EXPECT_EQ(peak(out) > 1000, c.heard);
    }
}

// The loop flag picks the bus: loops follow the music gain, one-shots the effects gain. The first
// case expects 0.4 * 0.5 * 32767, about 6553; with the gains swapped it would be 13107. All levels
// stay below the limiter's ceiling, so only the gains shape the result.
TEST(Mixer, BusGainsScaleMusicAndEffectsApartAndAPausedSourceIsSilent) {
    struct Case { float music, effects; bool loop, paused; float expect; };
    const Case cases[] = {
        {1.0f, 0.5f, false, false, 0.5f},
        {0.25f, 1.0f, true, false, 0.25f},
        {1.0f, 0.0f, false, false, 0.0f},
        {1.0f, 1.0f, true, true, 0.0f},
    };
    for (const Case& c : cases) {
        Mixer m;
        m.load_clip(1, tone("t", 0.4f));
        m.set_bus_gains(c.music, c.effects);
        m.play(7, 1, 1.0f, c.loop);
        m.set_paused(7, c.paused);
        std::vector<int16_t> out(2 * 1024);
        m.mix(out.data(), 1024);
        EXPECT_NEAR(peak(out), 0.4f * c.expect * 32767.0f, 0.01f * 32767.0f) << c.music << " " << c.effects;
    }
}

/// An audio service that mixes what the game plays, as the sound device would, frame by frame.
class OfflineMix : public AudioService {
public:
    void load_clip(ClipId id, const Clip& clip) override { mixer.load_clip(id, clip); }
    void play(uint64_t s, ClipId c, float v, bool loop) override { mixer.play(s, c, v, loop); }
    void stop(uint64_t s) override { mixer.stop(s); }
    // Only the sign matters here: zero or less pauses the source, anything above resumes it, and
    // the clip's speed is left alone.
    void set_pitch(uint64_t s, float p) override { mixer.set_paused(s, p <= 0); }
    // Carries the fraction of a frame over to the next call, so rounding never adds up to drift.
    // With 0.5 carried and 367.5 due, 368 frames are mixed and nothing is left over.
    void advance(double seconds) {
        carry += seconds * kAudioRate;
        size_t n = size_t(carry);
        carry -= double(n);
        size_t at = out.size();
        out.resize(at + 2 * n);
        // The pointer is taken after the resize, which may move the buffer; `at` counts samples,
        // two to a frame.
        mixer.mix(out.data() + at, n);
    }
    Mixer mixer;
    std::vector<int16_t> out;
    double carry = 0;
};

TEST(MixScenario, ADenseLevelNeverReachesFullScaleAndItsLoudestMomentStaysNearNormalPlay) {
    std::vector<ContentError> errors;
    LoadOptions lo;
    lo.synthesize_audio = true;
    ContentDb db = load_content(app::default_content_dir(), app::registry(), lo, errors);
    ASSERT_TRUE(errors.empty());
    OfflineMix mix;
    for (ClipId id = 1; id < db.clips.size(); ++id) mix.load_clip(id, db.clips[id]);
    // The session is handed a pointer to the mix, so the mix is declared first and outlives it.
    // Clips are loaded before this point so that no sound of the level is asked for too early.
    app::Session session(db, EngineServices{&mix}, 1);
    ASSERT_TRUE(session.start_level(20, 1));
    app::Autopilot pilot(session);
    std::vector<InputEvent> events;
    // Plays 100 seconds at 60 steps a second. Input is steered first, then the game steps, then
    // that step's slice is mixed, so a sound is heard from the frame that starts it.
    for (int f = 0; f < 100 * 60; ++f) {
        events.clear();
        pilot.steer(events);
        session.step(1.0f / 60.0f, events);
        mix.advance(1.0 / 60.0);
    }
    size_t full_scale = 0;
    for (int16_t x : mix.out) full_scale += (x >= 32767 || x <= -32767) ? 1 : 0;
    EXPECT_EQ(full_scale, 0u);
    // Loudness as the RMS of each half second; "normal play" is the median of them.
    const size_t window = kAudioRate / 2;
    std::vector<double> rms;
    // A window is counted in frames but spans two samples for each, and a shorter remainder at the
    // end is dropped.
    for (size_t at = 0; at + 2 * window <= mix.out.size(); at += 2 * window) {
        double sum = 0;
        for (size_t i = 0; i < 2 * window; ++i) sum += double(mix.out[at + i]) * mix.out[at + i];
        rms.push_back(std::sqrt(sum / double(2 * window)));
    }
    // 100 seconds should give about 200 windows; far fewer would mean the mix was cut short.
    ASSERT_GT(rms.size(), 100u);
    std::vector<double> sorted = rms;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[sorted.size() / 2], loudest = sorted.back();
    // Guards the division below, and fails a run that was silent for most of its length.
    ASSERT_GT(median, 0);
    EXPECT_LE(loudest / median, 2.0) << "median " << median << ", loudest " << loudest;
    std::printf("mix: %zu full-scale samples, loudest half second %.2f times the median\n", full_scale, loudest / median);
}

}  // namespace
}  // namespace engine
