// The vector-art rasteriser on any art file, as the content loader reads it: a picture or an
// error, never a crash, a hang or a sanitizer report, and never more than its largest canvas.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <nlohmann/json.hpp>
#include "engine/content/json_file.h"
#include "engine/render/art.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (engine::json_too_deep(text)) return 0;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return 0;
    try {
        // About the density of a phone screen; art that asks for more is clamped to the largest canvas.
        engine::Art a = engine::rasterize_art("fuzz", j, 16.0f);
        if (a.image.width < 1 || a.image.height < 1 || a.image.width > 2048 || a.image.height > 2048) std::abort();
        if (a.image.rgba.size() != size_t(a.image.width) * size_t(a.image.height) * 4) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
