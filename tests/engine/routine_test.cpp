#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "engine/routine/frame_pool.h"
#include "engine/routine/routine.h"
#include "engine/routine/scheduler.h"

using engine::Routine;
using engine::Scheduler;
using engine::wait;

namespace {

constexpr double kDt = 1.0 / 60.0;

/// Counts frame destructions: a Guard local lives exactly as long as its routine's frame.
struct Guard {
    int* destroyed;
    ~Guard() { ++*destroyed; }
};

/// Drives a scheduler the way the engine does: clock first, then run().
struct Clock {
    Scheduler s;
    double now = 0;
    uint64_t frame = 0;

    void step(double dt = kDt) {
        ++frame;
        now += dt;
        s.set_clock(now, frame);
        s.run();
    }
};

Routine log_twice(std::vector<std::string>* log, float seconds) {
    log->push_back("a");
    co_await wait(seconds);
    log->push_back("b");
}

Routine no_wait(std::vector<std::string>* log, int* destroyed) {
    Guard g{destroyed};
    log->push_back("done");
    co_return;
}

Routine count_forever(int* n, float seconds) {
    for (;;) {
        ++*n;
        co_await wait(seconds);
    }
}

/// Records the frame of the wake-up after one wait.
Routine wake_frame(Scheduler* s, float seconds, uint64_t* woke) {
    co_await wait(seconds);
    *woke = s->frame();
}

/// Logs `id` each time it runs, then waits `frames` frames' worth.
Routine tagged(std::vector<int>* log, int id, int frames) {
    for (;;) {
        log->push_back(id);
        co_await wait(frames * float(kDt));
    }
}

TEST(Routine, BeginRunsSynchronouslyUpToFirstWait) {
    Clock c;
    std::vector<std::string> log;
    c.s.begin(log_twice(&log, 0.1f), 1);
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    EXPECT_EQ(c.s.count(), 1u);

    // No wait at all: it ends inside begin and its frame is gone at once.
    int destroyed = 0;
    c.s.begin(no_wait(&log, &destroyed), 2);
    EXPECT_EQ(log.back(), "done");
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(c.s.count(), 1u);

    for (int i = 0; i < 6; ++i) c.step();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "done", "b"}));
    EXPECT_EQ(c.s.count(), 0u);
}

TEST(Routine, WaitZeroResumesOncePerFrame) {
    Clock c;
    int n = 0;
    c.s.begin(count_forever(&n, 0), 1);
    EXPECT_EQ(n, 1);
    c.s.run();  // same frame as the wait: not yet
    EXPECT_EQ(n, 1);
    c.step();
    EXPECT_EQ(n, 2);  // it waited 0 again inside this run: not resumed twice
    c.s.run();
    EXPECT_EQ(n, 2);
    c.step(0);  // a new frame with the clock stopped still ends a 0 wait
    EXPECT_EQ(n, 3);
}

TEST(Routine, WaitEndsOnExactFrame) {
    struct Case {
        uint64_t start_frame;
        float seconds;
        uint64_t frames;
    };
    const Case cases[] = {
        {0, 0.15f, 9},  {5, 0.15f, 9},  {0, float(kDt), 1}, {0, 0.5f, 30},
        {37, 0.25f, 15}, {0, 1.0f, 60}, {600, 0.15f, 9},     {3, 0.1f, 6},
    };
    for (const Case& k : cases) {
        // The engine may add up its steps in double or float; neither may add a frame.
        for (bool float_steps : {false, true}) {
            SCOPED_TRACE("start " + std::to_string(k.start_frame) + " wait " + std::to_string(k.seconds) +
                         (float_steps ? " float steps" : " double steps"));
            Clock c;
            const double dt = float_steps ? double(1.0f / 60.0f) : kDt;
            for (uint64_t f = 0; f < k.start_frame; ++f) c.step(dt);
            uint64_t woke = 0;
            c.s.begin(wake_frame(&c.s, k.seconds, &woke), 1);
            while (woke == 0 && c.frame < k.start_frame + 2 * k.frames + 2) c.step(dt);
            EXPECT_EQ(woke, k.start_frame + k.frames);
        }
    }
}

TEST(Routine, RepeatedWaitsDoNotDrift) {
    Clock c;
    std::vector<int> log;
    c.s.begin(tagged(&log, 0, 9), 1);
    std::vector<uint64_t> frames;
    for (int i = 0; i < 9 * 200; ++i) {
        const size_t before = log.size();
        c.step();
        if (log.size() != before) frames.push_back(c.frame);
    }
    ASSERT_EQ(frames.size(), 200u);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], 9 * (i + 1));
}

TEST(Routine, StoppedClockExtendsWait) {
    Clock c;
    uint64_t woke = 0;
    c.s.begin(wake_frame(&c.s, 0.1f, &woke), 1);  // 6 frames of play
    for (int i = 0; i < 3; ++i) c.step();
    for (int i = 0; i < 10; ++i) c.step(0);  // paused: frames go by, game time does not
    EXPECT_EQ(woke, 0u);
    for (int i = 0; i < 3; ++i) c.step();
    EXPECT_EQ(woke, 16u);
}

TEST(Routine, ResumesInBeginOrderAcrossWaits) {
    Clock c;
    std::vector<int> log;
    const int frames[] = {3, 1, 2, 3, 1, 2, 6};
    for (int id = 0; id < 7; ++id) c.s.begin(tagged(&log, id, frames[id]), 100 + id);
    log.clear();
    for (int f = 1; f <= 12; ++f) {
        std::vector<int> expected;
        for (int id = 0; id < 7; ++id)
            if (f % frames[id] == 0) expected.push_back(id);
        c.step();
        EXPECT_EQ(log, expected) << "frame " << f;
        log.clear();
    }
}

/// Begins a child (which logs `id + 10` at once) on its first resume, or at its start.
Routine parent(Scheduler* s, std::vector<int>* log, int id, bool spawn_at_start, int children) {
    if (spawn_at_start)
        for (int i = 0; i < children; ++i) s->begin(tagged(log, 10 + id + i, 1), 1000 + id + i);
    log->push_back(id);
    co_await wait(0);
    if (!spawn_at_start)
        for (int i = 0; i < children; ++i) s->begin(tagged(log, 10 + id + i, 1), 1000 + id + i);
    for (;;) {
        log->push_back(id);
        co_await wait(0);
    }
}

TEST(Routine, RoutineBegunByRoutineRunsAtOnceThenTakesItsPlaceAtTheEnd) {
    Clock c;
    std::vector<int> log;
    c.s.begin(parent(&c.s, &log, 0, false, 1), 1);  // spawns on its first resume
    c.s.begin(parent(&c.s, &log, 1, true, 1), 2);   // spawns before its first wait
    // Begin of 1 ran 11 to its wait inside 1's own start; 1 keeps the earlier place.
    EXPECT_EQ(log, (std::vector<int>{0, 11, 1}));
    log.clear();

    c.step();
    // 0 spawns 10 mid-run: 10 runs synchronously but is not resumed again in this run.
    EXPECT_EQ(log, (std::vector<int>{10, 0, 1, 11}));
    log.clear();

    c.step();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 11, 10}));
}

TEST(Routine, ManyRoutinesBegunDuringRunKeepOrder) {
    // Enough children to make the entry vector reallocate mid-run.
    Clock c;
    std::vector<int> log;
    constexpr int kChildren = 1000;
    c.s.begin(parent(&c.s, &log, 0, false, kChildren), 1);
    c.s.begin(tagged(&log, -1, 1), 2);
    log.clear();
    c.step();
    EXPECT_EQ(c.s.count(), size_t(kChildren + 2));
    log.clear();
    c.step();
    ASSERT_EQ(log.size(), size_t(kChildren + 2));
    EXPECT_EQ(log[0], 0);
    EXPECT_EQ(log[1], -1);
    for (int i = 0; i < kChildren; ++i) ASSERT_EQ(log[2 + i], 10 + i);
}

Routine flagged(int* runs, int* destroyed) {
    Guard g{destroyed};
    for (;;) {
        ++*runs;
        co_await wait(0);
    }
}

TEST(Routine, EndOrphansStopsRoutinesForGood) {
    Clock c;
    int runs[3] = {}, destroyed[3] = {};
    for (int i = 0; i < 3; ++i) c.s.begin(flagged(&runs[i], &destroyed[i]), uint64_t(i + 1));
    c.step();
    c.s.end_orphans([](uint64_t owner) { return owner != 2; });
    EXPECT_EQ(destroyed[1], 1);
    EXPECT_EQ(c.s.count(), 2u);
    const int frozen = runs[1];
    for (int i = 0; i < 5; ++i) c.step();
    EXPECT_EQ(runs[1], frozen);
    EXPECT_EQ(runs[0], frozen + 5);
    EXPECT_EQ(runs[2], frozen + 5);

    c.s.end_owned_by(3);
    EXPECT_EQ(destroyed[2], 1);
    c.step();
    EXPECT_EQ(runs[0], frozen + 6);
    EXPECT_EQ(runs[2], frozen + 5);

    c.s.clear();
    EXPECT_EQ(c.s.count(), 0u);
    EXPECT_EQ(destroyed[0] + destroyed[1] + destroyed[2], 3);
}

/// Ends owners 1 and 2 from inside a run; it is owner 1 itself.
Routine killer(Scheduler* s, std::vector<std::string>* log, int* destroyed) {
    Guard g{destroyed};
    co_await wait(0);
    s->end_orphans([](uint64_t owner) { return owner != 1 && owner != 2; });
    // The rest of this resume still runs, on a frame that must still exist.
    log->push_back(*destroyed == 0 ? "after end_orphans" : "destroyed while running");
    co_await wait(0);
    log->push_back("never");
}

Routine named(std::vector<std::string>* log, std::string name, int* destroyed) {
    Guard g{destroyed};
    for (;;) {
        co_await wait(0);
        log->push_back(name);
    }
}

TEST(Routine, EndOrphansFromInsideARunningRoutine) {
    Clock c;
    std::vector<std::string> log;
    int destroyed[3] = {};
    c.s.begin(killer(&c.s, &log, &destroyed[0]), 1);
    c.s.begin(named(&log, "B", &destroyed[1]), 2);  // due in the same run, after the killer
    c.s.begin(named(&log, "C", &destroyed[2]), 3);
    c.step();
    EXPECT_EQ(log, (std::vector<std::string>{"after end_orphans", "C"}));
    EXPECT_EQ(destroyed[0], 1);
    EXPECT_EQ(destroyed[1], 1);
    EXPECT_EQ(destroyed[2], 0);
    EXPECT_EQ(c.s.count(), 1u);
    log.clear();
    c.step();
    EXPECT_EQ(log, std::vector<std::string>{"C"});
}

Routine clearer(Scheduler* s, int* destroyed) {
    Guard g{destroyed};
    co_await wait(0);
    s->clear();
    co_await wait(0);
}

TEST(Routine, ClearFromInsideARoutineThenReuse) {
    Clock c;
    std::vector<std::string> log;
    int destroyed[2] = {};
    c.s.begin(named(&log, "A", &destroyed[0]), 1);
    c.s.begin(clearer(&c.s, &destroyed[1]), 2);
    c.s.begin(named(&log, "B", &destroyed[0]), 3);
    c.step();
    EXPECT_EQ(log, std::vector<std::string>{"A"});
    EXPECT_EQ(destroyed[0], 2);
    EXPECT_EQ(destroyed[1], 1);
    EXPECT_EQ(c.s.count(), 0u);

    log.clear();
    c.s.begin(named(&log, "D", &destroyed[0]), 4);
    c.step();
    EXPECT_EQ(log, std::vector<std::string>{"D"});
}

Routine reentrant_runner(Scheduler* s) {
    for (;;) {
        co_await wait(0);
        s->run();
    }
}

TEST(Routine, RunFromInsideARoutineDoesNothing) {
    Clock c;
    int runs = 0, destroyed = 0;
    c.s.begin(reentrant_runner(&c.s), 1);
    c.s.begin(flagged(&runs, &destroyed), 2);
    for (int i = 0; i < 3; ++i) c.step();
    EXPECT_EQ(runs, 4);  // once in begin, then once per frame
}

/// Moved into the frame as a parameter, so it is there before the body starts.
struct Token {
    int* destroyed;
    explicit Token(int* d) : destroyed(d) {}
    Token(Token&& o) noexcept : destroyed(std::exchange(o.destroyed, nullptr)) {}
    ~Token() { if (destroyed) ++*destroyed; }
};

Routine holds_token([[maybe_unused]] Token t, int* runs) {
    for (;;) {
        ++*runs;
        co_await wait(0);
    }
}

TEST(Routine, EveryFrameIsDestroyedExactlyOnce) {
    int destroyed = 0, runs = 0;
    {
        Routine never_begun = holds_token(Token{&destroyed}, &runs);
        Routine moved = std::move(never_begun);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(destroyed, 1);
    {
        Clock c;
        for (int i = 0; i < 4; ++i) c.s.begin(flagged(&runs, &destroyed), uint64_t(i));
        c.s.begin(holds_token(Token{&destroyed}, &runs), 9);
        c.step();
    }  // the scheduler's destructor ends what is left
    EXPECT_EQ(destroyed, 6);
}

Routine thrower(int* destroyed) {
    Guard g{destroyed};
    co_await wait(0);
    throw std::runtime_error("boom");
}

TEST(Routine, ExceptionLeavesRunAndRemovesTheRoutine) {
    Clock c;
    int destroyed = 0, runs = 0, other_destroyed = 0;
    c.s.begin(thrower(&destroyed), 1);
    c.s.begin(flagged(&runs, &other_destroyed), 2);
    EXPECT_THROW(c.step(), std::runtime_error);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(c.s.count(), 1u);
    EXPECT_EQ(runs, 1);  // the run stopped at the throw
    c.step();
    c.step();
    EXPECT_EQ(runs, 3);
}

Routine big_frame(int* sum) {
    volatile char buf[900];  // lives across the wait, so it is part of the frame
    for (auto& b : buf) b = 1;
    co_await wait(0);
    for (auto& b : buf) *sum += b;
}

Routine huge_frame(int* sum) {
    volatile char buf[5000];  // beyond the largest size class
    for (auto& b : buf) b = 1;
    co_await wait(0);
    for (auto& b : buf) *sum += b;
}

TEST(Routine, FramesComeBackFromThePool) {
    auto cycle = [] {
        Clock c;
        int runs = 0, destroyed = 0, sum = 0;
        for (int i = 0; i < 200; ++i) c.s.begin(flagged(&runs, &destroyed), uint64_t(i));
        for (int i = 0; i < 50; ++i) c.s.begin(big_frame(&sum), uint64_t(1000 + i));
        c.step();
        EXPECT_EQ(sum, 50 * 900);
        c.s.end_orphans([](uint64_t owner) { return owner % 2 == 0; });
        for (int i = 0; i < 100; ++i) c.s.begin(flagged(&runs, &destroyed), uint64_t(i));
        c.step();
    };
    const engine::FramePoolStats base = engine::frame_pool_stats();
    cycle();  // warm-up
    const engine::FramePoolStats warm = engine::frame_pool_stats();
    EXPECT_EQ(warm.in_use, base.in_use);
    for (int i = 0; i < 20; ++i) cycle();
    const engine::FramePoolStats after = engine::frame_pool_stats();
    EXPECT_EQ(after.fresh_blocks, warm.fresh_blocks);
    EXPECT_EQ(after.slabs, warm.slabs);
    EXPECT_EQ(after.in_use, base.in_use);

    // Too big for the pool: still works, served by the heap.
    Clock c;
    int sum = 0;
    c.s.begin(huge_frame(&sum), 1);
    c.step();
    EXPECT_EQ(sum, 5000);
    EXPECT_EQ(engine::frame_pool_stats().oversize, after.oversize + 1);
}

}  // namespace
