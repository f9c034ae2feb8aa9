#pragma once
#include <string>
#include <vector>
#include "engine/core/math.h"
#include "engine/services/platform.h"

namespace app {

/// One scripted input step.
struct ScriptStep {
    enum class Kind { Tap, Press, Move, Release, FocusLost, FocusGained, Input };
    double at = 0;  ///< seconds since the start of the run
    Kind kind = Kind::Tap;
    std::string name;     ///< Tap: object name
    engine::Vec2 pos{};   ///< Press, Move, Release: logical screen pixels
    bool has_pos = false; ///< a Release without x and y lets go where the pointer is
    /// Input (`key NAME [down|up]`, `pad BUTTON [down|up]`, `pad stick X Y`): the events to
    /// send that frame; a key or button without down or up is pressed and let go at once.
    std::vector<engine::InputEvent> input;
};

/// Reads a script file; on error returns false with "file:line: what" in `error`.
bool load_script(const std::string& path, std::vector<ScriptStep>& out, std::string& error);
bool parse_script(const std::string& text, const std::string& path, std::vector<ScriptStep>& out, std::string& error);

}  // namespace app
