#include "engine/storage/settings.h"
#include <cstdlib>
#include <filesystem>
#include <vector>
#include "engine/core/log.h"
#include "engine/core/quote.h"

namespace fs = std::filesystem;

namespace engine {

Settings::Settings(std::string path, Validator validator) : path_(std::move(path)), validator_(std::move(validator)) {
    load();
}

std::string Settings::default_path() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.local/share";
    if (base.empty()) return "";
    return base + "/novaline/settings.json";
}

namespace {

std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// Why a settings text cannot be used as it is, to follow the file's name in a message.
std::string what_is_wrong(const FileRead& file, const ParsedSettings& parsed) {
    if (file.status == FileRead::Status::Unusable) return file.problem;
    if (!parsed.usable()) return parsed.problem;
    return "holds values that cannot be used (" + listed(parsed.refused) + ")";
}

ParsedSettings parse_read(const FileRead& file, const SettingsValidator& usable) {
    if (file.status == FileRead::Status::Ok) return parse_settings(file.bytes, usable);
    ParsedSettings none;
    none.problem = file.problem;
    return none;
}

}  // namespace

void Settings::load() {
    remove_abandoned_temporaries(path_);
    remove_abandoned_temporaries(backup_path());
    FileRead file = read_small_file(path_, kSettingsMaxBytes);
    if (file.status == FileRead::Status::Missing) {
        load_backup_alone();
        return;
    }
    ParsedSettings parsed = parse_read(file, validator_);
    if (parsed.clean()) {
        values_ = stored_ = std::move(parsed.values);
        return;
    }

    // The file cannot be used as it is: keep what it could give, take the rest from the backup.
    std::string why = what_is_wrong(file, parsed);
    values_ = std::move(parsed.values);
    bool had_own_values = !values_.empty();
    bool took_from_backup = false;
    std::string backup_note;
    FileRead backup = read_small_file(backup_path(), kSettingsMaxBytes);
    if (backup.status != FileRead::Status::Missing) {
        ParsedSettings b = parse_read(backup, validator_);
        if (b.usable()) {
            for (const auto& [k, v] : b.values) took_from_backup |= values_.emplace(k, v).second;
        } else {
            backup_note = "the backup " + backup_path() + " " + b.problem + " as well; ";
        }
    }

    // Keep the file itself: set aside, never written over.
    std::string moved_to, error;
    bool moved = move_aside(path_, moved_to, error);
    set_aside_ = moved_to;
    std::string message = "settings file " + path_ + " " + why + "; ";
    if (!moved) message += "could not set it aside (" + error + "), so it is left untouched and progress is kept in memory only; ";
    else if (!moved_to.empty()) message += "moved it to " + moved_to + "; ";
    message += backup_note;
    if (took_from_backup) message += had_own_values ? "using its good values and the backup " + backup_path() + " for the rest"
                                                    : "using the backup " + backup_path();
    else message += had_own_values ? "using its good values and defaults for the rest" : "using defaults";
    log(LogLevel::Warning, message);

    writable_ = moved;
    dirty_ = moved && !values_.empty();  // store what could be used under the real name again
}

// No file but a backup: a bad file was set aside and the game stopped before it stored the good
// values again. Without this the next start would take defaults, and its saves would later
// replace the backup with them.
void Settings::load_backup_alone() {
    FileRead backup = read_small_file(backup_path(), kSettingsMaxBytes);
    if (backup.status != FileRead::Status::Ok) return;  // first run: defaults
    ParsedSettings b = parse_settings(backup.bytes, validator_);
    if (b.values.empty()) return;
    values_ = std::move(b.values);
    dirty_ = true;
    log(LogLevel::Warning, "settings file " + path_ + " is missing; using the backup " + backup_path());
}

int Settings::get(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Settings::set(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    if (it != values_.end()) it->second = value;
    else values_.emplace(std::string(key), value);
    dirty_ = true;
    waiting_for_change_ = false;
}

bool Settings::flush() {
    if (!dirty_) return true;
    if (path_.empty()) {  // in memory only: nothing to write
        dirty_ = false;
        return true;
    }
    if (!writable_) return false;  // a file that could not be set aside is never written over
    return write();
}

bool Settings::flush_if_changed() {
    if (dirty_ && waiting_for_change_) return false;
    return flush();
}

// What goes into the file: every value the loader would accept again. A value it would refuse
// stays in memory only, and the file keeps the last good one for that key.
SettingsValues Settings::storable_values() {
    SettingsValues out;
    for (const auto& [k, v] : values_) {
        if (!validator_ || validator_(k, v)) {
            out[k] = v;
            continue;
        }
        if (!warned_unstorable_) {
            log(LogLevel::Warning, "settings value " + quote(k, 40) + ": " + std::to_string(v) +
                                       " would not load again; it is kept in memory but not written to " + path_);
            warned_unstorable_ = true;
        }
        if (auto old = stored_.find(k); old != stored_.end()) out[k] = old->second;
    }
    return out;
}

bool Settings::write() {
    std::error_code ec;
    fs::path folder = fs::path(path_).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);  // a failure shows in the write itself
    std::string error;
    if (!keep_current_file_as_backup(error)) return failed(error);
    SettingsValues values = storable_values();
    std::string e = write_file_atomically(path_, format_settings(values), fault_);
    if (!e.empty()) return failed(e);
    stored_ = std::move(values);
    dirty_ = false;
    waiting_for_change_ = false;
    if (warned_write_ && !said_saved_again_) {
        log(LogLevel::Info, "settings saved to " + path_ + " after all");
        said_saved_again_ = true;
    }
    return true;
}

// The file on disk becomes the backup only if it reads back as good settings. Anything else there
// (damaged, or put there by someone else since it was read) is set aside, never written over.
bool Settings::keep_current_file_as_backup(std::string& error) {
    FileRead current = read_small_file(path_, kSettingsMaxBytes);
    if (current.status == FileRead::Status::Missing) return true;
    ParsedSettings parsed = parse_read(current, validator_);
    if (parsed.clean()) {
        // If the backup cannot be written, the one there stays (good, only older): no reason to
        // lose this save as well.
        write_file_atomically(backup_path(), current.bytes, fault_);
        return true;
    }
    std::string why = what_is_wrong(current, parsed);
    std::string moved_to, err;
    if (!move_aside(path_, moved_to, err)) {
        error = "the file there " + why + " and could not be set aside: " + err;
        return false;
    }
    if (!moved_to.empty())
        log(LogLevel::Warning, "settings file " + path_ + " " + why + " when it was about to be saved over; moved it to " + moved_to);
    return true;
}

bool Settings::failed(const std::string& why) {
    waiting_for_change_ = true;
    if (!warned_write_) {
        log(LogLevel::Warning, "cannot save settings to " + path_ + " (" + why +
                                   "); progress is kept in memory, and saving is tried again at the next change and at exit");
        warned_write_ = true;
    }
    return false;
}

}  // namespace engine
