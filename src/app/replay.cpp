/*
 * Reads and writes a run as lines of text: a version line, then setup lines (seed, content, start,
 * stored values, preferences), then input lines that each begin with a frame number, and an
 * optional end line. ReplayWriter is used in that same order: open or adopt, begin, then screen
 * and frame as the run goes on, then end. parse_replay enforces the order, so a change to what one
 * side writes or accepts needs the matching change on the other. A write failure or a reached size
 * limit closes the file, after which the writer's calls do nothing.
 */
#include "app/replay.h"
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "engine/core/quote.h"
#include "app/session.h"
#include "engine/ui/key_names.h"

namespace app {

namespace fs = std::filesystem;
using engine::InputEvent;
using engine::kLogicalHeight;
using engine::ScreenShape;

namespace {

// A replay comes in from outside (a bug report); anything bigger than this is not one of ours.
constexpr std::uintmax_t kMaxReplayBytes = 64u << 20;
// The last-run replay stays small: past this it stops (about an hour and a half in a window).
constexpr long kLastRunLimitBytes = 8l << 20;

// Used for both directions: the writer prints these words and event_kind searches them, so
// changing one makes older replay files unreadable. A kind outside the switch gives null, which
// the writer skips.
const char* event_word(InputEvent::Kind k) {
    switch (k) {
    case InputEvent::Kind::PointerDown: return "down";
    case InputEvent::Kind::PointerMove: return "move";
    case InputEvent::Kind::PointerUp: return "up";
    case InputEvent::Kind::FocusLost: return "focus-lost";
    case InputEvent::Kind::FocusGained: return "focus-gained";
    case InputEvent::Kind::Quit: return "quit";
    case InputEvent::Kind::KeyDown: return "key-down";
    case InputEvent::Kind::KeyUp: return "key-up";
    case InputEvent::Kind::PadDown: return "pad-down";
    case InputEvent::Kind::PadUp: return "pad-up";
    case InputEvent::Kind::PadStick: return "pad-stick";
    case InputEvent::Kind::PadAdded: return "pad-added";
    case InputEvent::Kind::PadRemoved: return "pad-removed";
    }
    return nullptr;
}

// A stick counts too, because its two axes travel in `pos` just like a pointer's x and y.
bool has_position(InputEvent::Kind k) {
    return k == InputEvent::Kind::PointerDown || k == InputEvent::Kind::PointerMove || k == InputEvent::Kind::PointerUp ||
           k == InputEvent::Kind::PadStick;
}

bool is_key(InputEvent::Kind k) { return k == InputEvent::Kind::KeyDown || k == InputEvent::Kind::KeyUp; }
bool is_pad_button(InputEvent::Kind k) { return k == InputEvent::Kind::PadDown || k == InputEvent::Kind::PadUp; }

// The inverse of event_word, found by trying each kind. A new kind has to be added to this list as
// well as to the switch, or it would be written but refused on reading. Each kind listed here must
// have a word, since a null one cannot be compared.
bool event_kind(const std::string& word, InputEvent::Kind& out) {
    using K = InputEvent::Kind;
    for (K k : {K::PointerDown, K::PointerMove, K::PointerUp, K::FocusLost, K::FocusGained, K::Quit, K::KeyDown, K::KeyUp,
                K::PadDown, K::PadUp, K::PadStick, K::PadAdded, K::PadRemoved}) {
        if (word == event_word(k)) { out = k; return true; }
    }
    return false;
}

// True only if the entire string is one number that fits T. "12x" stops early and "-1" fails for
// an unsigned T, as does a value too large for the type.
template <class T>
bool whole(const std::string& s, T& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// strtof reads "nan" and "inf", and turns "1e99" into infinity, so the finite check is what keeps
// such values out of the game's arithmetic.
bool finite_float(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

}  // namespace

// Starts from an empty Replay and fills it line by line. On failure `out` holds whatever was read
// before the bad line, so it is of use only after true.
bool parse_replay(const std::string& text, const std::string& path, Replay& out, std::string& error) {
    out = Replay{};
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    // Two one-way switches give the order of the file: nothing is accepted before the header, and
    // no setup line after the first numbered line.
    bool header = false, started = false;
    while (std::getline(lines, line)) {
        ++n;
        auto fail = [&](const std::string& what) {
            error = path + ":" + std::to_string(n) + ": " + what;
            return false;
        };
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream w(line);
        std::string first;
        // Blank lines are skipped, but they have been counted, so the number in an error message
        // matches what a text editor shows.
        if (!(w >> first)) continue;
        if (!header) {
            int version = 0;
            std::string v;
            w >> v;
            if (first != "novaline-replay" || !whole(v, version)) return fail("not a replay (it should begin with \"novaline-replay 1\")");
            if (version != kReplayVersion)
                return fail("replay version " + v + " is not one this game plays (it plays version " + std::to_string(kReplayVersion) + ")");
            header = true;
            continue;
        }
        std::string extra;
        if (first == "seed" || first == "content" || first == "start" || first == "stored" || first == "preference") {
            if (started) return fail(engine::quote(first, 40) + " after the input has begun");
            if (first == "seed") {
                std::string v;
                w >> v;
                if (!whole(v, out.start.seed)) return fail("seed needs a whole number");
            } else if (first == "content") {
                w >> out.start.content;
            } else if (first == "start") {
                std::string how;
                w >> how;
                if (how == "menu") {
                    out.start.direct = false;
                } else if (how == "level") {
                    std::string lv, ship_word, sv;
                    w >> lv >> ship_word >> sv;
                    int level = 0, ship = 0;
                    if (!whole(lv, level) || level < 0 || level > 30 || ship_word != "ship" || !whole(sv, ship) || ship < 0 || ship > 5)
                        return fail("start level wants \"start level N ship K\" (N 0..30, K 0..5; 0 = the stored one)");
                    out.start.direct = true;
                    out.start.level = level;
                    out.start.ship = ship;
                } else {
                    return fail("start wants \"menu\" or \"level N ship K\"");
                }
            } else if (first == "preference") {
                std::string key, v;
                int value = 0;
                w >> key >> v;
                if (key.empty() || !whole(v, value) || !preference_ok(key, value))
                    return fail("preference wants a key and a whole number the game can use");
                out.start.preferences.emplace_back(key, value);
            } else {
                std::string key, v;
                int value = 0;
                w >> key >> v;
                if (key.empty() || !whole(v, value)) return fail("stored wants a key and a whole number");
                // The same bar as a settings file: the game never starts from values it cannot use.
                const auto& keys = stored_keys();
                if (std::find(keys.begin(), keys.end(), key) == keys.end() || !stored_value_ok(key, value))
                    return fail("a stored " + engine::quote(key, 40) + " of " + v + " is not one the game can start from");
                out.start.stored.emplace_back(key, value);
            }
            // Each setup branch has taken the words it needs by now, so one more successful read
            // means there is something extra on the line.
            if (w >> extra) return fail("unexpected " + engine::quote(extra, 40));
            continue;
        }
        if (out.ended) return fail("input after the end line");
        ReplayEntry e;
        if (!whole(first, e.frame)) return fail("expected a frame number, got " + engine::quote(first, 40));
        // Equal frame numbers are fine, since one frame may write a step, several taps and several
        // events. Lines at frames 10, 10, 12 pass; an 11 after them does not.
        if (!out.entries.empty() && e.frame < out.entries.back().frame) return fail("frame " + first + " comes after a later one");
        started = true;
        std::string verb;
        w >> verb;
        // The end line is not stored as an entry. Its number is the length of the run in frames,
        // and setting `ended` makes a later numbered line an error.
        if (verb == "end") {
            if (w >> extra) return fail("unexpected " + engine::quote(extra, 40));
            out.ended = true;
            out.frames = e.frame;
            continue;
        }
        if (verb == "step") {
            std::string v;
            w >> v;
            if (!finite_float(v, e.dt) || e.dt < 0) return fail("step needs a number of seconds >= 0");
            e.kind = ReplayEntry::Kind::Step;
        } else if (verb == "screen") {
            std::string hs, ts, bs;
            w >> hs >> ts >> bs;
            ScreenShape& sh = e.screen;
            // The two insets together must leave some of the height free: with a height of 1200,
            // insets of 100 and 60 pass, but 700 and 500 add up to the whole height and fail.
            if (!finite_float(hs, sh.height) || !finite_float(ts, sh.safe_top) || !finite_float(bs, sh.safe_bottom) ||
                sh.height < kLogicalHeight || sh.height > 4 * kLogicalHeight || sh.safe_top < 0 || sh.safe_bottom < 0 ||
                sh.safe_top + sh.safe_bottom >= sh.height)
                return fail("screen needs a height of 960 or more and two safe insets that fit in it");
            e.kind = ReplayEntry::Kind::Screen;
        } else if (verb == "tap") {
            // An object name may contain spaces, so a tap takes the rest of the line and not one
            // word. Space before and after the name is dropped: "40 tap Play Button  " taps "Play
            // Button".
            std::getline(w >> std::ws, e.name);
            while (!e.name.empty() && std::isspace(static_cast<unsigned char>(e.name.back()))) e.name.pop_back();
            if (e.name.empty()) return fail("tap needs an object name");
            e.kind = ReplayEntry::Kind::Tap;
        } else if (event_kind(verb, e.event.kind)) {
            e.kind = ReplayEntry::Kind::Event;
            if (has_position(e.event.kind)) {
                std::string xs, ys;
                w >> xs >> ys;
                if (!finite_float(xs, e.event.pos.x) || !finite_float(ys, e.event.pos.y)) return fail(verb + " needs x and y");
            } else if (is_key(e.event.kind) || is_pad_button(e.event.kind)) {
                std::string name;
                w >> name;
                bool known = is_key(e.event.kind) ? engine::key_from_name(name, e.event) : engine::pad_from_name(name, e.event.pad);
                if (!known) return fail(verb + " needs a key or button name, got " + engine::quote(name, 40));
            }
        } else {
            return fail("unknown input " + engine::quote(verb, 40));
        }
        // A tap has already used up its whole line. The other kinds must have nothing left, which
        // also catches arguments given to an input that takes none, such as "5 quit now".
        if (e.kind != ReplayEntry::Kind::Tap && (w >> extra)) return fail("unexpected " + engine::quote(extra, 40));
        out.entries.push_back(std::move(e));
    }
    if (!header) {
        error = path + ": empty, not a replay";
        return false;
    }
    // A run of N frames has input on frames 0 to N-1: with "600 end" a last entry at 599 passes
    // and one at 600 is refused. Without an end line there is no length to check against, and the
    // replay is still accepted.
    if (out.ended && !out.entries.empty() && out.entries.back().frame >= out.frames) {
        error = path + ": input at frame " + std::to_string(out.entries.back().frame) + " of a run that lasted " +
                std::to_string(out.frames) + " frames";
        return false;
    }
    return true;
}

bool load_replay(const std::string& path, Replay& out, std::string& error) {
    std::error_code ec;
    // Only regular files go further, so a pipe or device is never opened and cannot block the read
    // or feed it without end.
    if (!fs::is_regular_file(path, ec)) {
        error = path + (fs::is_directory(path, ec) ? ": is a folder, not a replay" : ": no such replay file");
        return false;
    }
    // Checked before reading, so that an oversized file is not pulled into memory. If the size
    // cannot be had, file_size returns the largest value of its type and the file is refused here
    // too.
    if (fs::file_size(path, ec) > kMaxReplayBytes) {
        error = path + ": too big to be a replay";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    if (!in || !(ss << in.rdbuf())) {
        error = path + ": cannot be read";
        return false;
    }
    return parse_replay(ss.str(), path, out, error);
}

// Closing this way writes no end line; the file then reads back as a run of unknown length.
ReplayWriter::~ReplayWriter() { close(); }

// May be called again at no cost. The null left behind is what the writing methods test before
// they do anything.
void ReplayWriter::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool ReplayWriter::open(const std::string& path, std::string& error) {
    close();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        // errno is read straight after the failed fopen, before another call can change it.
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// Takes ownership of `fd` whatever the outcome: on success fclose will close it, on failure it is
// closed here, so the caller must not close it again. The `::` is needed because the member
// close() hides the system one.
bool ReplayWriter::adopt(int fd) {
    close();
    file_ = fdopen(fd, "w");
    if (!file_) ::close(fd);
    return file_ != nullptr;
}

// Must come before the first screen or frame call, as the parser wants the header first and
// refuses setup lines after input.
void ReplayWriter::begin(const ReplayStart& s) {
    if (!file_) return;
    std::fprintf(file_, "novaline-replay %d\nseed %llu\n", kReplayVersion, static_cast<unsigned long long>(s.seed));
    if (!s.content.empty()) std::fprintf(file_, "content %s\n", s.content.c_str());
    if (s.direct) std::fprintf(file_, "start level %d ship %d\n", s.level, s.ship);
    else std::fprintf(file_, "start menu\n");
    for (auto& [key, value] : s.stored) std::fprintf(file_, "stored %s %d\n", key.c_str(), value);
    for (auto& [key, value] : s.preferences) std::fprintf(file_, "preference %s %d\n", key.c_str(), value);
    if (std::fflush(file_) != 0) close();
}

// Frame numbers must not go down from one call to the next, including calls to screen, or the
// parser refuses the file. Within a frame the order is step, taps, events.
void ReplayWriter::frame(uint64_t frame, float dt, std::span<const std::string> taps, std::span<const InputEvent> events) {
    if (!file_) return;
    const unsigned long long f = frame;
    bool wrote = false;
    // The step is written only when it changes, so a fixed-step run has a single step line for its
    // whole length. Nine significant digits are enough to read a float back exactly, which keeps
    // playback on the same values.
    if (!have_dt_ || dt != dt_) {
        std::fprintf(file_, "%llu step %.9g\n", f, double(dt));
        have_dt_ = true;
        dt_ = dt;
        wrote = true;
    }
    for (const std::string& t : taps) {
        std::fprintf(file_, "%llu tap %s\n", f, t.c_str());
        wrote = true;
    }
    for (const InputEvent& e : events) {
        const char* word = event_word(e.kind);
        if (!word) continue;
        // Tested before has_position, which is true for a stick as well: a stick must not
        // overwrite the remembered pointer position, or a later move could be dropped wrongly.
        if (e.kind == InputEvent::Kind::PadStick) {
            std::fprintf(file_, "%llu %s %.9g %.9g\n", f, word, double(e.pos.x), double(e.pos.y));
        } else if (has_position(e.kind)) {
            // A move to where the pointer already is changes nothing (a held finger sends them
            // every frame), so it is left out.
            if (e.kind == InputEvent::Kind::PointerMove && have_pointer_ && e.pos.x == pointer_.x && e.pos.y == pointer_.y) continue;
            // Presses and lifts are remembered too, not just moves. After "down 100 200" a move to
            // 100 200 is left out, and one to 101 200 is written.
            have_pointer_ = true;
            pointer_ = e.pos;
            std::fprintf(file_, "%llu %s %.9g %.9g\n", f, word, double(e.pos.x), double(e.pos.y));
        } else if (is_key(e.kind)) {
            std::fprintf(file_, "%llu %s %s\n", f, word, engine::key_name(e).c_str());
        } else if (is_pad_button(e.kind)) {
            std::fprintf(file_, "%llu %s %s\n", f, word, engine::pad_name(e.pad));
        } else {
            std::fprintf(file_, "%llu %s\n", f, word);
        }
        wrote = true;
    }
    // A frame with nothing new costs neither a line nor a flush; its step is the last one written.
    // The size limit is therefore looked at only after a frame that wrote something, and a limit
    // of 0 means none.
    if (!wrote) return;
    // Flushed each frame that had input, so a run that dies still leaves it behind.
    if (std::fflush(file_) != 0 || (limit_ > 0 && std::ftell(file_) > limit_)) close();
}

// Can be called every frame, since a shape equal to the last one seen writes nothing.
void ReplayWriter::screen(uint64_t frame, const ScreenShape& shape) {
    if (!file_ || shape == screen_) return;
    screen_ = shape;
    std::fprintf(file_, "%llu screen %.9g %.9g %.9g\n", static_cast<unsigned long long>(frame), double(shape.height),
                 double(shape.safe_top), double(shape.safe_bottom));
    if (std::fflush(file_) != 0) close();
}

// `frames` is a count, so it must be greater than the last frame number written, or the parser
// will refuse the file. Closing makes further calls do nothing.
void ReplayWriter::end(uint64_t frames) {
    if (!file_) return;
    std::fprintf(file_, "%llu end\n", static_cast<unsigned long long>(frames));
    close();
}

bool open_last_run_replay(const std::string& settings_path, ReplayWriter& out) {
    // No settings path means the settings live in memory, so there is no folder to keep a replay
    // in.
    if (settings_path.empty()) return false;
    fs::path dir = fs::path(settings_path).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);  // as the first save would
    if (!fs::is_directory(dir, ec)) return false;
    const fs::path last = dir / "last-run.replay";
    // Renaming moves a planted link itself, never what it points at, and the new file is
    // created fresh (never through a link), so this can only ever write its own file.
    fs::rename(last, dir / "last-run.replay.1", ec);
    // The rename's error is ignored because on a first run there is nothing to move. If it failed
    // with the old file still in place, O_EXCL makes this open fail, and the old replay is kept
    // instead of overwritten.
    int fd = ::open(last.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (!out.adopt(fd)) return false;
    out.limit(kLastRunLimitBytes);
    return true;
}

// Hashes the relative name and the bytes of each regular file under `dir` into 16 hex digits, or
// gives "" if none is found. Renaming a file changes the result just as editing it does, while
// moving the whole folder does not.
std::string content_fingerprint(const std::string& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (files.empty()) return "";
    // Directory order is unspecified and the hash depends on order, so without sorting the same
    // content could give different results on two machines.
    std::sort(files.begin(), files.end());
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto mix = [&h](const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    };
    std::vector<char> buf(1 << 16);
    for (const fs::path& f : files) {
        const std::string rel = fs::relative(f, dir, ec).generic_string();
        // The extra byte is the name's closing zero, which marks where the name stops: a file "ab"
        // holding "c" then feeds different bytes from a file "a" holding "bc".
        mix(rel.c_str(), rel.size() + 1);
        // The last read of a file usually comes up short and reports failure although it delivered
        // bytes; the gcount test in the loop makes sure that tail is hashed too.
        std::ifstream in(f, std::ios::binary);
        while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) mix(buf.data(), size_t(in.gcount()));
        mix("", 1);
    }
    // Sixteen digits and the closing zero. The padding keeps leading zeros, so the text has the
    // same length for any hash.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace app
