// Feeds one content file (FUZZ_CONTENT_FILE: a template, the boot scene or the config) to
// the real loader. Around it is a copy of the real folder's shape: the real config and boot
// scene, and a stub of every real template, piece of art and sound, so that the real files
// used as seeds resolve their references and the fuzzer gets past them. Any input must give
// a clean load or errors that name their file: never a crash, a hang or a sanitizer report.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include "app/session.h"
#include "engine/content/loader.h"
#include "fuzz_dir.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& text) {
    fuzz::write_file(p, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const fs::path& fixture() {
    static const fs::path dir = [] {
        fs::path real = app::default_content_dir(), d = fuzz::scratch() / "content";
        put(d / "config.json", slurp(real / "config.json"));
        put(d / "scenes/Boot.json", slurp(real / "scenes/Boot.json"));
        const std::pair<const char*, const char*> stubs[] = {
            {"templates", "{}"}, {"art", R"({"size": [1, 1], "shapes": []})"}, {"sounds", "{}"}, {"music", "{}"}};
        for (auto& [sub, stub] : stubs)
            for (auto& e : fs::recursive_directory_iterator(real / sub))
                if (e.is_regular_file() && e.path().extension() == ".json") put(d / fs::relative(e.path(), real), stub);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = fixture();
    fuzz::write_file(dir / FUZZ_CONTENT_FILE, data, size);
    std::vector<engine::ContentError> errors;
    engine::load_content(dir.string(), app::registry(), engine::LoadOptions{}, errors);
    for (const auto& e : errors)
        if (e.file().empty()) std::abort();  // every problem must say where it is
    return 0;
}
