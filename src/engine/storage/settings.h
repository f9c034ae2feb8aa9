#pragma once
#include <functional>
#include <map>
#include <string>

namespace engine {

/// Stored settings: integer values by key in one small JSON file.
/// Writes are batched (flush at the end of the frame) and atomic: temp file in the same
/// folder, fsync, rename over the old one, fsync the folder. The previous good file is kept
/// as "<file>.bak". A corrupt file, or one holding values the game cannot use, is set aside
/// (renamed, never overwritten) and the defaults serve for what could not be used.
class Settings {
public:
    /// Decides whether a stored value is usable; unusable ones are dropped (default used).
    using Validator = std::function<bool(const std::string& key, int value)>;

    /// In-memory only (nothing is read or written).
    Settings() = default;
    /// Opens `path`; messages go to the log, once each.
    explicit Settings(std::string path, Validator validator = {});

    int get(const std::string& key, int fallback) const;
    void set(const std::string& key, int value);
    bool has(const std::string& key) const { return values_.count(key) != 0; }

    /// Writes pending changes, if any. Returns false if the write failed (values stay in memory).
    bool flush();
    bool dirty() const { return dirty_; }
    bool persistent() const { return !path_.empty() && writable_; }
    const std::string& path() const { return path_; }
    /// Where a bad file was moved, if one was.
    const std::string& set_aside() const { return set_aside_; }

    /// The platform's preference folder for this game (created if missing), or "" if none.
    static std::string default_path();

private:
    void load();
    std::string path_;
    Validator validator_;
    std::map<std::string, int> values_;
    bool dirty_ = false;
    bool writable_ = true;
    bool warned_write_ = false;
    std::string set_aside_;
};

}  // namespace engine
