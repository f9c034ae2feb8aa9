// The stored-settings loader on any bytes. Nothing is lost: whatever it reads, it writes back
// in a form that reads again to the same values, cleanly; and the same holds through the
// files themselves (read, save, open again: the same values, nothing set aside).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "app/session.h"
#include "engine/storage/settings.h"
#include "engine/storage/settings_format.h"
#include "fuzz_dir.h"

namespace {

const char* kKeys[] = {"Lock", "Player", "UnlockPlayer2", "UnlockPlayer3", "UnlockPlayer4", "UnlockPlayer5", "Gem"};
constexpr int kUnset = -123456789;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    engine::ParsedSettings read_back = engine::parse_settings(bytes, app::stored_value_ok);
    engine::ParsedSettings again_back = engine::parse_settings(engine::format_settings(read_back.values), app::stored_value_ok);
    if (!again_back.clean() || again_back.values != read_back.values) {
        std::fprintf(stderr, "written back, the values do not read again the same\n");
        std::abort();
    }

    const fs::path dir = fuzz::scratch() / "settings";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "settings.json";
    fuzz::write_file(file, data, size);

    int read[std::size(kKeys)];
    {
        engine::Settings first(file.string(), app::stored_value_ok);
        for (size_t i = 0; i < std::size(kKeys); ++i) read[i] = first.get(kKeys[i], kUnset);
        // Force a write of everything it holds.
        first.set("FuzzMarker", first.get("FuzzMarker", 0) + 1);
        if (!first.flush()) std::abort();
    }
    engine::Settings again(file.string(), app::stored_value_ok);
    if (!again.set_aside().empty()) {
        std::fprintf(stderr, "what was written back was set aside as %s\n", again.set_aside().c_str());
        std::abort();
    }
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (again.get(kKeys[i], kUnset) != read[i]) {
            std::fprintf(stderr, "%s was %d, reads back as %d\n", kKeys[i], read[i], again.get(kKeys[i], kUnset));
            std::abort();
        }
    return 0;
}
