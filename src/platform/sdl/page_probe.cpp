#include "platform/sdl/page_probe.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
namespace {
std::function<std::string(const std::string&)>& probe() {
    static std::function<std::string(const std::string&)> p;
    return p;
}
}  // namespace

void set_page_probe(std::function<std::string(const std::string& query)> p) { probe() = std::move(p); }

// The answer stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* novaline_probe(const char* query) {
    static std::string answer;
    answer = probe() ? probe()(query ? query : "") : "";
    return answer.c_str();
}
#else
void set_page_probe(std::function<std::string(const std::string& query)>) {}
#endif

}  // namespace engine
