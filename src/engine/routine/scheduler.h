#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>
#include "engine/routine/routine.h"

namespace engine {

/// Runs timed routines on game time, in the order they were begun.
/// Each routine has an owner key; when the owner is gone the routine's frame is destroyed.
class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    /// Game clock (seconds of scaled game time) and frame number, advanced by the engine.
    double now() const { return now_; }
    uint64_t frame() const { return frame_; }
    void set_clock(double now, uint64_t frame) { now_ = now; frame_ = frame; }

    /// Starts a routine owned by `owner`: runs it at once up to its first wait.
    void begin(Routine r, uint64_t owner);

    /// Resumes every routine whose wait is over (clock >= wake time and a later frame than
    /// the wait began in), in begin order. Routines begun meanwhile wait for the next run.
    void run();

    /// Destroys every routine whose owner `alive(owner)` reports false.
    template <class Alive>
    void end_orphans(Alive&& alive) {
        for (auto& e : entries_) if (e.handle && !alive(e.owner)) { e.handle.destroy(); e.handle = {}; }
        compact();
    }

    /// Destroys every routine (used when the engine shuts down).
    void clear();

    size_t count() const;

private:
    struct Entry {
        std::coroutine_handle<Routine::promise_type> handle;
        uint64_t owner;
    };
    void compact();
    std::vector<Entry> entries_;
    double now_ = 0;
    uint64_t frame_ = 0;
    bool running_ = false;
};

}  // namespace engine
