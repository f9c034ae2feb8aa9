#pragma once
#include <functional>

namespace engine {

/// Calls `frame` once per display frame until it returns false, then `done`, whose result is
/// the exit code. On the desktop this loops and returns that code. In the browser the page's
/// animation frames drive `frame` (the page must never be blocked), so this returns 0 at once
/// and whatever `frame` uses has to outlive the call.
int run_frame_loop(std::function<bool()> frame, std::function<int()> done);

/// Whether the page's frames drive the loop (the browser): there everything done before the
/// first frame keeps the page blank, so start-up defers what it can to the frames after it.
constexpr bool frames_driven_by_page() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

}  // namespace engine
