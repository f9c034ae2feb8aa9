#include "platform/sdl/links.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The link goes to window.open as a string argument, never into script text, and the new tab
// gets no handle back to the game's page.
EM_JS(int, novaline_open_tab, (const char* url), {
    var w = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return w === null ? 0 : 1;
});
#endif

namespace engine {

bool BrowserLinks::launch(const std::string& url) {
#ifdef __EMSCRIPTEN__
    // With "noopener" window.open reports null even when the tab opened, so only an exception
    // would mean failure; the call is handed on either way.
    novaline_open_tab(url.c_str());
    return true;
#else
    (void)url;
    return false;
#endif
}

std::unique_ptr<LinkOpener> make_link_opener() {
#ifdef __EMSCRIPTEN__
    return std::make_unique<BrowserLinks>();
#else
    return std::make_unique<DesktopLinks>();
#endif
}

}  // namespace engine
