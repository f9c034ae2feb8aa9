// The script parser on any text: it accepts or gives one short "file:line: what" error on one
// line, and what it accepts is in time order with usable times and positions.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<app::ScriptStep> steps;
    std::string error;
    if (!app::parse_script(text, "fuzz.txt", steps, error)) {
        if (error.rfind("fuzz.txt:", 0) != 0) std::abort();
        if (error.find('\n') != std::string::npos || error.size() > 400) std::abort();  // bad input is quoted and cut
        return 0;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const app::ScriptStep& s = steps[i];
        if (!std::isfinite(s.at) || s.at < 0) std::abort();
        if (i > 0 && steps[i - 1].at > s.at) std::abort();
        if (!std::isfinite(s.pos.x) || !std::isfinite(s.pos.y)) std::abort();
        if (s.kind == app::ScriptStep::Kind::Tap && s.name.empty()) std::abort();
    }
    return 0;
}
