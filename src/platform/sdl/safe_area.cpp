/*
 * Asks the page's script for the top and bottom insets on each call in the browser build; other
 * builds report zero for both.
 */
#include "platform/sdl/safe_area.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// web/index.html measures env(safe-area-inset-*) on a hidden element.
EM_JS(double, novaline_safe_inset, (int side), {
    if (!Module.safeArea) return 0;
    var v = Module.safeArea()[side];
    return v > 0 ? v : 0;
});
#endif

namespace engine {

SafeInsets safe_area_insets() {
#ifdef __EMSCRIPTEN__
    return {float(novaline_safe_inset(0)), float(novaline_safe_inset(2))};
#else
    return {};
#endif
}

}  // namespace engine
