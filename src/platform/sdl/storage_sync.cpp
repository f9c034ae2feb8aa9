#include "platform/sdl/storage_sync.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <sys/stat.h>
#include <string>

// Defined by the page (web/index.html): writes the IndexedDB mount back, and tells the player
// once if the browser refuses to store it.
EM_JS(void, novaline_store_progress, (), {
    if (Module.storeProgress) Module.storeProgress();
});
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
namespace {
/// What identifies one version of the files: a save renames a new file over its old one.
std::string files_version(const std::vector<std::string>& paths) {
    std::string v;
    for (const std::string& path : paths) {
        struct stat st;
        if (!path.empty() && stat(path.c_str(), &st) == 0)
            v += std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime);
        v += ";";
    }
    return v;
}
}  // namespace
#endif

StorageSync::StorageSync(std::vector<std::string> paths) : paths_(std::move(paths)) {
#ifdef __EMSCRIPTEN__
    version_ = files_version(paths_);  // as restored: nothing to write back yet
#endif
}

void StorageSync::after_frame() {
#ifdef __EMSCRIPTEN__
    std::string now = files_version(paths_);
    if (now == version_) return;
    version_ = now;
    novaline_store_progress();
#endif
}

}  // namespace engine
