#pragma once
#include <span>
#include "engine/core/math.h"
#include "engine/services/platform.h"

namespace engine {

/// What keys, the back button and game controllers asked for in one frame. Behaviours and
/// the menus see only these, never a key code.
struct UiActions {
    bool back = false;        ///< Esc, the system back button, pad B or Back
    bool pause = false;       ///< P, pad Start
    bool confirm = false;     ///< Enter, Space, pad A
    bool fullscreen = false;  ///< F11, Alt+Enter
    int tab = 0;              ///< +1 focus next, -1 focus previous (Tab, Shift+Tab)
    Vec2 nudge{};             ///< a direction pressed this frame (x right, y up), for the focus ring
    Vec2 steer{};             ///< directions held now, length at most 1 (x right, y up)
    bool any = false;         ///< a key or pad button went down this frame
};

/// Turns key and pad events into UiActions: the one place that knows which key does what.
class UiInput {
public:
    /// Reads this frame's events; the held state carries over between frames.
    void read(std::span<const InputEvent> events);
    const UiActions& actions() const { return actions_; }
    /// Forgets every held key and stick (focus lost, controller gone).
    void release_all();

private:
    enum Dir { Up, Down, Left, Right, kDirs };
    void press_dir(Dir d);
    bool key_held_[kDirs] = {};
    bool pad_held_[kDirs] = {};
    Vec2 stick_{};
    bool stick_out_ = false;  ///< the stick is pushed past the point that moves the focus ring
    UiActions actions_;
};

}  // namespace engine
