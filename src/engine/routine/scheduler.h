#pragma once
#include "engine/routine/coroutine.h"
#include <cstdint>
#include <functional>
#include <vector>
#include "engine/routine/routine.h"

namespace engine {

/// Runs timed routines on game time, in the order they were begun.
/// Each routine has an owner key; when the owner is gone the routine's frame is destroyed.
/// Single-threaded. begin, end_orphans and clear may be called from inside a running routine;
/// run() called from inside one does nothing.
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
    /// Makes room for `routines` live routines up front.
    void reserve(size_t routines) { entries_.reserve(routines); due_.reserve(routines); }

    /// Destroys every routine whose owner `alive(owner)` reports false. A routine that is
    /// running right now (it called this) is destroyed as soon as it next suspends.
    template <class Alive>
    void end_orphans(Alive&& alive) {
        // Index loop: `alive` may be game code that begins routines.
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].handle && !alive(entries_[i].owner)) kill(i);
        compact();
    }

    /// Destroys every routine owned by `owner` (stops all of one object's routines).
    void end_owned_by(uint64_t owner) { end_orphans([owner](uint64_t k) { return k != owner; }); }

    /// Destroys every routine (used when the engine shuts down).
    void clear();

    /// Routines still alive.
    size_t count() const { return entries_.size() - dead_; }

private:
    struct Entry {
        std::coroutine_handle<Routine::promise_type> handle;  ///< null once ended
        uint64_t owner;
        double wake_time;     ///< clock at the wait + its length; kept here so the due scan
        uint64_t wait_frame;  ///< never touches the frames
    };
    void resume(size_t i);
    void abandon(size_t i, int depth);
    void kill(size_t i);
    void compact();

    std::vector<Entry> entries_;   // begin order; ended entries are dropped by compact()
    std::vector<uint32_t> due_;    // indices found due at the start of run()
    size_t dead_ = 0;              // ended entries not yet compacted away
    int depth_ = 0;                // > 0 while routines run: indices must stay put
    bool in_run_ = false;
    double now_ = 0;
    uint64_t frame_ = 0;
};

}  // namespace engine
