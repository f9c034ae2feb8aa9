// Whole levels played by the autopilot, headless at the fixed step, on the real content: how
// many seconds of play one second of wall clock simulates, and whether steady frames touch
// the heap. Content is loaded once, without rasterising art or synthesising sound.
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include "alloc_counter.h"
#include "app/autopilot.h"
#include "app/session.h"
#include "engine/content/loader.h"

using namespace engine;

namespace {

/// No ads and nothing kept: recording them would itself allocate.
class NoAds : public AdsService {
public:
    void load_interstitial() override {}
    void show_interstitial() override {}
    void request_banner() override {}
    void show_banner() override {}
    void hide_banner() override {}
};

const ContentDb& content() {
    static ContentDb db = [] {
        std::vector<ContentError> errors;
        ContentDb d = load_content(app::default_content_dir(), app::registry(), LoadOptions{}, errors);
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.what());
        return d;
    }();
    return db;
}

constexpr float kStep = 1.0f / 60.0f;
constexpr double kLimit = 600;       // seconds of play before a run is cut off undecided
constexpr int kWarmupFrames = 600;   // the fly-in and the first stage fill every pool

/// Set around steady frames: `break operator new if g_steady_frame` in gdb finds the culprit.
volatile bool g_steady_frame = false;

}  // namespace

static void BM_LevelSim(benchmark::State& state) {
    const int level = int(state.range(0));
    const ContentDb& db = content();
    double game_seconds = 0, pilot_seconds = 0;
    uint64_t frames = 0, steady_frames = 0, steady_allocs = 0, worst_frame_allocs = 0;
    int won = 0, lost = 0, runs = 0;
    std::vector<InputEvent> events;
    events.reserve(16);
    for (auto _ : state) {
        NullAudio audio;
        NoAds ads;
        RecordingLinks links;
        Settings settings;
        app::Session session(db, EngineServices{&audio, &ads, &links, &settings}, uint64_t(++runs));
        session.start_level(level, 1);
        app::Autopilot pilot(session);
        int n = 0;
        while (session.run_seconds() < kLimit) {
            events.clear();
            g_steady_frame = n >= kWarmupFrames;
            uint64_t a0 = bench::allocations();
            auto t0 = std::chrono::steady_clock::now();
            pilot.steer(events);
            pilot_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            session.step(kStep, events);
            uint64_t a = bench::allocations() - a0;
            g_steady_frame = false;
            if (++n > kWarmupFrames) {
                ++steady_frames;
                steady_allocs += a;
                worst_frame_allocs = std::max(worst_frame_allocs, a);
            }
            if (session.outcome() != "running") break;
        }
        std::string outcome = session.outcome();
        won += outcome == "won";
        lost += outcome == "lost";
        game_seconds += session.engine().game_time();
        frames += uint64_t(n);
    }
    state.counters["game_s_per_s"] = benchmark::Counter(game_seconds, benchmark::Counter::kIsRate);
    state.counters["us_per_frame"] = benchmark::Counter(double(frames) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pilot_us_per_frame"] = pilot_seconds * 1e6 / double(std::max<uint64_t>(frames, 1));
    state.counters["frames_per_run"] = double(frames) / double(std::max(runs, 1));
    state.counters["allocs_per_frame"] = double(steady_allocs) / double(std::max<uint64_t>(steady_frames, 1));
    state.counters["worst_frame_allocs"] = double(worst_frame_allocs);
    state.counters["won"] = won;
    state.counters["lost"] = lost;
}
BENCHMARK(BM_LevelSim)->Arg(1)->Arg(5)->Arg(30)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
