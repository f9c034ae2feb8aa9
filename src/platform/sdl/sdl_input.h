#pragma once
// Keys and game controllers for the SDL platform: SDL's codes to the engine's input events,
// controllers opened and closed as they come and go, rumble where there is a motor.
#include <vector>
#include <SDL.h>
#include "engine/services/platform.h"

namespace engine::sdl {

/// The engine's key for an SDL scancode, or Key::None for keys the game ignores.
Key key_from_scancode(SDL_Scancode s);
/// A key going down or up, as an input event (repeats and keys the game ignores give none).
void translate_key(const SDL_KeyboardEvent& k, std::vector<InputEvent>& out);
/// The engine's pad button for an SDL game-controller button, or PadButton::None.
PadButton pad_from_button(Uint8 button);

/// Open game controllers, the left stick's last reported position, and rumble.
class Controllers {
public:
    /// Starts SDL's game-controller and haptic subsystems; without them there are no pads.
    Controllers();
    ~Controllers();
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    /// Turns one SDL event into input events (hot-plug, buttons, the stick); false if it was
    /// not a controller event.
    bool translate(const SDL_Event& e, std::vector<InputEvent>& out);
    /// Rumbles the controller used last, or else the device's own vibrator if it has one.
    void vibrate(float strength, float seconds);

private:
    void open(int device_index, std::vector<InputEvent>& out);
    void close(SDL_JoystickID id, std::vector<InputEvent>& out);
    bool started_ = false;
    std::vector<SDL_GameController*> pads_;
    SDL_JoystickID last_used_ = -1;
    float stick_x_ = 0, stick_y_ = 0;
    SDL_Haptic* haptic_ = nullptr;
    bool haptic_tried_ = false;
};

}  // namespace engine::sdl
