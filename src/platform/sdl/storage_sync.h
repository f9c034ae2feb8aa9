#pragma once
#include <string>
#include <vector>

namespace engine {

/// Keeps the stored files (settings, preferences) durable where the file system is only a copy
/// in memory. In the browser their folder is an IndexedDB mount that the page restored before
/// the game began; every time one of them is replaced (each save is a rename), the mount is
/// written back. On the desktop the file system is durable already and this does nothing.
class StorageSync {
public:
    /// `paths`: the files to watch ("" entries are skipped).
    explicit StorageSync(std::vector<std::string> paths);
    /// Called after each frame: writes the folder back if a file changed during it.
    void after_frame();

private:
    std::vector<std::string> paths_;
    std::string version_;  ///< inode, size and time of each file as last written back
};

}  // namespace engine
