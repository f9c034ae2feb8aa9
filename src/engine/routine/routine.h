#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace engine {

class Scheduler;

/// A timed routine: a C++20 coroutine that waits game time with `co_await wait(seconds)`.
/// Created suspended; Scheduler::begin runs it synchronously up to its first wait.
/// Frames come from a size-class pool, so steady play allocates nothing.
class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        double wake_time = 0;      ///< game clock at which the wait is over
        uint64_t wait_frame = 0;   ///< frame in which the wait began (a wait never ends in that frame)
        bool done = false;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { done = true; return {}; }
        void return_void() {}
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
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }

}  // namespace engine
