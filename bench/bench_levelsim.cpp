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
constexpr int kSceneFrames = 60;     // loading "Play" and the fly-in build a scene: not steady


struct Tally {
    bool measured = true;  // the warm-up's frames are not watched
    double game_seconds = 0, pilot_seconds = 0;
    uint64_t frames = 0, steady_frames = 0, steady_allocs = 0, worst_frame_allocs = 0;
    int won = 0, lost = 0;
};

/// Plays the level now in "Play" to its outcome (or the time limit).
void play_out(app::Session& session, app::Autopilot& pilot, std::vector<InputEvent>& events, Tally& t) {
    double start = session.engine().game_time();
    for (int n = 1; session.engine().game_time() - start < kLimit; ++n) {
        events.clear();
        const bool steady = n > kSceneFrames;
        bench::set_watching(steady && t.measured);
        uint64_t a0 = bench::allocations();
        auto t0 = std::chrono::steady_clock::now();
        pilot.steer(events);
        t.pilot_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        session.step(kStep, events);
        session.engine().vibrations().clear();  // what the platform does with them each frame
        uint64_t a = bench::allocations() - a0;
        bench::set_watching(false);
        if (steady) {
            ++t.steady_frames;
            t.steady_allocs += a;
            t.worst_frame_allocs = std::max(t.worst_frame_allocs, a);
        }
        ++t.frames;
        if (session.outcome() != "running") break;
    }
    std::string outcome = session.outcome();
    t.won += outcome == "won";
    t.lost += outcome == "lost";
    t.game_seconds += session.engine().game_time() - start;
}

}  // namespace

static void BM_LevelSim(benchmark::State& state) {
    const int level = int(state.range(0));
    NullAudio audio;
    NoAds ads;
    RecordingLinks links;
    Settings settings;
    app::Session session(content(), EngineServices{&audio, &ads, &links, &settings}, 1);
    app::Autopilot pilot(session);
    std::vector<InputEvent> events;
    events.reserve(16);

    // Warm-up: one whole playthrough, so the world, the pools and the contact grid have seen
    // this level once; then the level is replayed the way "play again" does it.
    session.start_level(level, 1);
    Tally warm;
    warm.measured = false;
    play_out(session, pilot, events, warm);

    Tally t;
    for (auto _ : state) {
        session.engine().set_time_scale(1);
        session.engine().load_scene("Play");
        play_out(session, pilot, events, t);
    }
    state.counters["game_s_per_s"] = benchmark::Counter(t.game_seconds, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] = benchmark::Counter(double(t.frames), benchmark::Counter::kIsRate);
    state.counters["pilot_us_per_frame"] = t.pilot_seconds * 1e6 / double(std::max<uint64_t>(t.frames, 1));
    state.counters["frames_per_run"] = double(t.frames) / double(state.iterations());
    state.counters["allocs_per_frame"] = double(t.steady_allocs) / double(std::max<uint64_t>(t.steady_frames, 1));
    state.counters["worst_frame_allocs"] = double(t.worst_frame_allocs);
    state.counters["won"] = t.won;
    state.counters["lost"] = t.lost;
}
BENCHMARK(BM_LevelSim)->Arg(1)->Arg(5)->Arg(30)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
