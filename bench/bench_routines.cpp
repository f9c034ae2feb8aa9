#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include "alloc_counter.h"
#include "engine/routine/routine.h"
#include "engine/routine/scheduler.h"

namespace {

constexpr int kRoutines = 10000;
constexpr double kDt = 1.0 / 60.0;

engine::Routine every_k_frames(int k, uint64_t* ticks) {
    for (;;) {
        ++*ticks;
        co_await engine::wait(k * float(kDt));
    }
}

// A crowded frame: 10,000 live routines, each waiting 1 to 7 frames at a time.
// One iteration is what the engine does per frame: set the clock, then run().
void BM_Routines(benchmark::State& state) {
    engine::Scheduler scheduler;
    uint64_t ticks = 0;
    uint64_t frame = 0;
    for (int i = 0; i < kRoutines; ++i) scheduler.begin(every_k_frames(1 + i % 7, &ticks), uint64_t(i) + 1);
    // Warm-up frames outside the count: the first run() sizes its scratch list once.
    for (int i = 0; i < 7; ++i) {
        ++frame;
        scheduler.set_clock(frame * kDt, frame);
        scheduler.run();
    }

    const uint64_t allocs_before = bench::allocations();
    const uint64_t ticks_before = ticks;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++frame;
        scheduler.set_clock(frame * kDt, frame);
        scheduler.run();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const uint64_t allocs = bench::allocations() - allocs_before;

    const double iterations = double(state.iterations());
    const double ns = std::chrono::duration<double, std::nano>(elapsed).count();
    state.counters["ns_per_routine_frame"] = ns / (iterations * kRoutines);
    // Only the routines whose wait is over resume in a frame; this is the cost of each of those.
    state.counters["ns_per_resume"] = ns / double(std::max<uint64_t>(ticks - ticks_before, 1));
    state.counters["allocs_per_frame"] = double(allocs) / iterations;
    state.counters["resumes_per_frame"] = double(ticks - ticks_before) / iterations;
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_Routines);

}  // namespace
