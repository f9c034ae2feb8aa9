#pragma once
#include <map>
#include <string>
#include "engine/storage/safe_file.h"
#include "engine/storage/settings_format.h"

namespace engine {

/// Stored settings: integer values by key in one small JSON file, for any file path.
/// Writes are batched (at the end of the frame) and atomic (see write_file_atomically). Before a
/// write, the file on disk becomes "<file>.bak", but only if it reads back as good settings.
/// Nothing at the file's path is written over unless it reads as good settings: a file that cannot
/// be used (unreadable, corrupt, not a file, values the validator refuses) is set aside as
/// "<file>.bad-<time>" and the backup, then the defaults, give what it could not. A value the
/// validator refuses is never written (the file keeps the last good one). A failed write
/// keeps the values in memory and is tried again at the next change and at exit. Problems are
/// logged once each.
class Settings {
public:
    using Validator = SettingsValidator;
    /// In-memory only (nothing is read or written).
    Settings() = default;
    /// Opens `path`.
    explicit Settings(std::string path, Validator validator = {});

    int get(std::string_view key, int fallback) const;
    void set(std::string_view key, int value);
    bool has(std::string_view key) const { return values_.find(key) != values_.end(); }

    /// Writes pending changes now, even if the last try failed (the run calls this at exit).
    /// Returns false if they could not be written; they stay in memory.
    bool flush();
    /// The end-of-frame write: as flush, except that after a failure it waits for the next
    /// change instead of trying again every frame.
    bool flush_if_changed();
    bool dirty() const { return dirty_; }
    bool persistent() const { return !path_.empty() && writable_; }
    const std::string& path() const { return path_; }
    std::string backup_path() const { return path_ + ".bak"; }
    /// Where a bad file was moved, if one was.
    const std::string& set_aside() const { return set_aside_; }

    /// Makes steps of later writes fail, as a full disk or failing storage would (for tests).
    void set_write_fault(WriteFault fault) { fault_ = std::move(fault); }

    /// The platform's preference folder for this game (created if missing), or "" if none.
    static std::string default_path();

private:
    void load();
    void load_backup_alone();
    bool write();
    bool keep_current_file_as_backup(std::string& error);
    bool failed(const std::string& why);
    SettingsValues storable_values();

    std::string path_;
    Validator validator_;
    WriteFault fault_;
    SettingsValues values_;
    SettingsValues stored_;  // what the file on disk holds, as far as we know
    bool dirty_ = false;
    bool writable_ = true;
    bool waiting_for_change_ = false;  // the last write failed and nothing has changed since
    bool warned_write_ = false;
    bool said_saved_again_ = false;
    bool warned_unstorable_ = false;
    std::string set_aside_;
};

}  // namespace engine
