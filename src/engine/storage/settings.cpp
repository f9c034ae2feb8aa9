#include "engine/storage/settings.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include "engine/core/log.h"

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
// Moves a bad file out of the way under a name that is never reused, so nothing is lost.
std::string move_aside(const std::string& path, const char* why) {
    std::string target = path + ".bad-" + std::to_string(long(std::time(nullptr)));
    for (int i = 1; fs::exists(target); ++i) target = path + ".bad-" + std::to_string(long(std::time(nullptr))) + "-" + std::to_string(i);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        log(LogLevel::Warning, "settings file " + path + " " + why + "; could not set it aside (" + ec.message() + "), using defaults and leaving it untouched");
        return "";
    }
    log(LogLevel::Warning, "settings file " + path + " " + why + "; moved it to " + target + " and using defaults for what it could not give");
    return target;
}
}  // namespace

void Settings::load() {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;  // first run: defaults
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        log(LogLevel::Warning, "settings file " + path_ + " cannot be read; playing with defaults");
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        in.close();
        set_aside_ = move_aside(path_, j.is_discarded() ? "is not valid JSON (empty, truncated or garbage)" : "does not hold an object of values");
        if (set_aside_.empty()) writable_ = false;  // never overwrite what we could not move
        return;
    }
    std::string bad;
    for (auto& [key, v] : j.items()) {
        bool ok = v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX;
        if (ok && validator_ && !validator_(key, v.get<int>())) ok = false;
        if (!ok) { bad += (bad.empty() ? "" : ", ") + key + "=" + v.dump(); continue; }
        values_[key] = v.get<int>();
    }
    if (!bad.empty()) {
        in.close();
        set_aside_ = move_aside(path_, ("holds values the game cannot use (" + bad + ")").c_str());
        if (set_aside_.empty()) writable_ = false;
        else dirty_ = !values_.empty();  // write back the good values under the real name
    }
}

int Settings::get(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Settings::set(const std::string& key, int value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) { return; }
    values_[key] = value;
    dirty_ = true;
}

static bool write_all(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = ::write(fd, s.data() + off, s.size() - off);
        if (n < 0) { if (errno == EINTR) continue; return false; }
        off += size_t(n);
    }
    return true;
}

bool Settings::flush() {
    if (!dirty_ || path_.empty() || !writable_) { if (!writable_) dirty_ = false; return !dirty_; }
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values_) j[k] = v;
    std::string text = j.dump(2) + "\n";
    fs::path p(path_);
    fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string tmp = path_ + ".tmp";
    auto fail = [&](const std::string& what) {
        if (!warned_write_) {
            log(LogLevel::Warning, "cannot save settings to " + path_ + " (" + what + "); progress is kept in memory for this run");
            warned_write_ = true;
        }
        ::unlink(tmp.c_str());
        dirty_ = false;  // retried on the next change, not every frame
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(std::strerror(errno));
    bool ok = write_all(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (!ok) return fail(std::strerror(err));
    if (fs::exists(p, ec)) {
        // Keep the previous good file: hard-link it as .bak before the rename replaces it.
        std::string bak = path_ + ".bak";
        ::unlink(bak.c_str());
        if (::link(path_.c_str(), bak.c_str()) != 0) fs::copy_file(p, bak, fs::copy_options::overwrite_existing, ec);
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) return fail(std::strerror(errno));
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) { ::fsync(dfd); ::close(dfd); }
    dirty_ = false;
    return true;
}

}  // namespace engine
