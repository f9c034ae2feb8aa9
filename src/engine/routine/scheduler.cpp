#include "engine/routine/scheduler.h"
#include <algorithm>
#include <limits>

namespace engine {

namespace {

// Slack for clock drift: 9 frames of 1/60 s must satisfy a 0.15 s wait.
constexpr double kClockEpsilon = 1e-6;
constexpr double kNever = std::numeric_limits<double>::infinity();

}  // namespace

Scheduler::~Scheduler() { clear(); }

// Resumes entry i once, then files its next wait or ends it. Exceptions pass through to
// the caller, which ends the routine with abandon(i). Inline: this is the hot path of run().
inline void Scheduler::resume(size_t i) {
    auto h = entries_[i].handle;  // not const: older libc++ has no const resume()
    Routine::promise_type& p = h.promise();
    p.running = true;
    h.resume();
    p.running = false;
    if (h.done() || p.cancelled) [[unlikely]] {
        p.cancelled = false;
        kill(i);
        return;
    }
    // Index again: the routine may have begun others and grown the vector.
    Entry& e = entries_[i];
    e.wake_time = now_ + p.wait_seconds;
    e.wait_frame = frame_;
}

// unhandled_exception rethrew: the routine sits at its final suspend point.
void Scheduler::abandon(size_t i, int depth) {
    depth_ = depth;
    entries_[i].handle.promise().running = false;
    kill(i);
    compact();
}

void Scheduler::begin(Routine r, uint64_t owner) {
    auto h = r.release();
    if (!h) return;
    const size_t i = entries_.size();
    // The entry goes in before the first resume, so a routine it begins lands after it.
    entries_.push_back(Entry{h, owner, kNever, frame_});
    const int depth = depth_++;
    try {
        resume(i);
    } catch (...) {
        abandon(i, depth);
        throw;
    }
    depth_ = depth;
    compact();
}

void Scheduler::run() {
    // Called from inside a routine: the outer run still owns due_, and this frame's due
    // routines are being resumed already.
    if (in_run_) return;
    const size_t n = entries_.size();
    if (due_.size() < n) due_.resize(std::max(n, entries_.capacity()));

    // Branch-free scan on wake time alone: whether a routine is due is close to random
    // from one entry to the next, and a branch here would mispredict a third of the time.
    const double threshold = now_ + kClockEpsilon;
    const Entry* e = entries_.data();
    uint32_t* out = due_.data();
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        out[m] = static_cast<uint32_t>(i);
        m += static_cast<size_t>(e[i].wake_time <= threshold);
    }

    // Only entries found due now: routines begun during this run are not among them.
    const int depth = depth_++;
    in_run_ = true;
    size_t k = 0;
    try {
        for (; k < m; ++k) {
            const size_t i = due_[k];
            const Entry& d = entries_[i];
            // Ended by an earlier routine in this run, or its wait began this very frame
            // (a 0 wait from before this run; rare, so the branch predicts well).
            if (d.handle && d.wait_frame < frame_) resume(i);
        }
    } catch (...) {
        in_run_ = false;
        abandon(due_[k], depth);
        throw;
    }
    in_run_ = false;
    depth_ = depth;
    compact();
}

void Scheduler::kill(size_t i) {
    Entry& e = entries_[i];
    if (!e.handle) return;
    Routine::promise_type& p = e.handle.promise();
    if (p.running) {
        // Still on the call stack (it or something it called ended it); resume() finishes it.
        p.cancelled = true;
        return;
    }
    auto h = e.handle;
    e.handle = {};
    e.wake_time = kNever;
    ++dead_;
    // Last, since a frame's destructors may be game code that calls back in here; the
    // depth keeps indices put for whichever loop called us.
    ++depth_;
    h.destroy();
    --depth_;
}

void Scheduler::compact() {
    if (depth_ > 0 || dead_ == 0) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
    dead_ = 0;
}

void Scheduler::clear() {
    for (size_t i = 0; i < entries_.size(); ++i) kill(i);
    compact();
}

}  // namespace engine
