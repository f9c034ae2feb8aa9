#pragma once
#include "engine/routine/coroutine.h"
#include <cstddef>
#include <cstdint>
#include <utility>

namespace engine {

/// A timed routine: a C++20 coroutine that waits game time with `co_await wait(seconds)`.
/// Created suspended; Scheduler::begin runs it synchronously up to its first wait.
/// Frames come from a size-class pool, so steady play allocates nothing.
class Routine {
public:
    struct promise_type {
        float wait_seconds = 0;    ///< length of the wait it is suspended in (the scheduler dates it)
        bool running = false;      ///< on the call stack now, so it cannot be destroyed yet
        bool cancelled = false;    ///< owner ended while running: destroyed when it next suspends

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        /// Rethrows: the exception leaves Scheduler::begin or run(), and the routine is removed.
        void unhandled_exception();

        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept { if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); } return *this; }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    /// Hands the coroutine frame over (to the scheduler).
    std::coroutine_handle<promise_type> release() { return std::exchange(h_, {}); }

private:
    void reset() { if (h_) { h_.destroy(); h_ = {}; } }
    std::coroutine_handle<promise_type> h_{};
};

/// Awaitable returned by wait(): suspends for `seconds` of game time (0 = until next frame).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    // Suspending always hands control straight back to the scheduler's resume, which reads
    // this and turns it into a wake time on its own clock; keeping the frame small and this
    // inline is most of the cost of a resume.
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
        h.promise().wait_seconds = seconds;
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }
// Exact matches for literals: without them `wait(0)` is ambiguous with POSIX ::wait(int*)
// wherever <sys/wait.h> is visible, and `wait(0.15)` would need a narrowing pick.
inline WaitSeconds wait(double seconds) { return WaitSeconds{static_cast<float>(seconds)}; }
inline WaitSeconds wait(int seconds) { return WaitSeconds{static_cast<float>(seconds)}; }

}  // namespace engine
