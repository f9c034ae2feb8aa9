#pragma once
// Replays: a run's seed, its start and every input with the frame it came in, as small text.
//
//   novaline-replay 1
//   seed 5
//   content 9f3c2a71d04be6e8
//   start level 3 ship 0          (or: start menu)
//   stored Gem 25
//   preference RelativeSteering 1   (the player's options that change how input plays)
//   0 step 0.0166666675           (the frame step from this frame on, until the next step line)
//   12 tap Pause-button
//   0 screen 1168.6 47 34         (the screen's height and safe insets, when not the bare field)
//   40 down 270 800               (down, move, up x y; focus-lost; focus-gained; quit)
//   3421 end                      (the run stopped after this many frames)
//
// Floats are written with enough digits to read back bit for bit. A file without its end line
// (the run died) plays up to its last entry.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include "engine/services/platform.h"

namespace app {

inline constexpr int kReplayVersion = 1;

/// How a run began.
struct ReplayStart {
    uint64_t seed = 1;
    bool direct = false;  ///< straight into a level, skipping the boot screen and the menu
    int level = 0;        ///< direct starts: 0 = the stored one
    int ship = 0;         ///< direct starts: 0 = the stored one
    std::string content;  ///< fingerprint of the content it ran on ("" = unknown)
    std::vector<std::pair<std::string, int>> stored;  ///< the stored values the run began with
    std::vector<std::pair<std::string, int>> preferences;  ///< the options it began with
};

/// One input of one frame, in the order the frame saw it.
struct ReplayEntry {
    enum class Kind { Step, Tap, Event, Screen };
    uint64_t frame = 0;
    Kind kind = Kind::Step;
    float dt = 0;                ///< Step
    std::string name;            ///< Tap: object name
    engine::InputEvent event{};  ///< Event
    engine::ScreenShape screen{};  ///< Screen: the shape from this frame on (pointer positions depend on it)
};

struct Replay {
    ReplayStart start;
    std::vector<ReplayEntry> entries;  ///< frames never decrease
    bool ended = false;
    uint64_t frames = 0;  ///< with `ended`: how many frames the run lasted
};

bool parse_replay(const std::string& text, const std::string& path, Replay& out, std::string& error);
/// Reads a replay file; on error returns false with "file:line: what" (or "file: what").
bool load_replay(const std::string& path, Replay& out, std::string& error);

/// Writes a replay line by line as the run goes, so a run that dies leaves its input behind.
/// Write errors stop the recording quietly: a replay is never a reason for a run to fail.
class ReplayWriter {
public:
    ReplayWriter() = default;
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;
    ~ReplayWriter();

    /// Creates or replaces `path` (a file the player named).
    bool open(const std::string& path, std::string& error);
    /// Takes over an open file descriptor.
    bool adopt(int fd);
    bool is_open() const { return file_ != nullptr; }
    /// Stops writing once the file is past `bytes` (0 = no limit).
    void limit(long bytes) { limit_ = bytes; }

    void begin(const ReplayStart& start);
    /// One frame's input: its step (written only when it changes), taps, then events.
    void frame(uint64_t frame, float dt, std::span<const std::string> taps, std::span<const engine::InputEvent> events);
    /// The screen's shape at `frame`, written only when it changes (the bare field is not written).
    void screen(uint64_t frame, const engine::ScreenShape& shape);
    /// The run stopped after `frames` frames; closes the file.
    void end(uint64_t frames);

private:
    void close();
    std::FILE* file_ = nullptr;
    long limit_ = 0;
    bool have_dt_ = false, have_pointer_ = false;
    float dt_ = 0;
    engine::Vec2 pointer_{};
    engine::ScreenShape screen_{};
};

/// The last run's replay beside the stored settings: "last-run.replay" in the folder of
/// `settings_path`, the one before it kept as "last-run.replay.1". Returns false (and leaves
/// `out` closed) if the folder cannot take it; that never stops the game.
bool open_last_run_replay(const std::string& settings_path, ReplayWriter& out);

/// A fingerprint of every file under `dir` (names and bytes), to tell content apart.
std::string content_fingerprint(const std::string& dir);

}  // namespace app
