/*
 * Translates SDL keyboard and controller events into engine input events, appended to the caller's
 * list. Keys and buttons go through fixed tables that keep no state. Controllers owns the open
 * pads and remembers both stick axes, because SDL reports one axis per event. It also notes which
 * pad was used last, and vibrate() relies on that to choose where to rumble.
 */
#include "platform/sdl/sdl_input.h"
#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {
constexpr float kDeadZone = 0.25f;  // of the stick's travel: resting sticks drift a little

// Sint16 reaches -32768, which would give slightly less than -1, so the low end is clamped.
float axis_value(Sint16 v) { return std::max(-1.0f, float(v) / 32767.0f); }
}  // namespace

// Scancodes name physical key positions, so W, A, S and D keep their places on other keyboard
// layouts.
Key key_from_scancode(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_AC_BACK: return Key::Back;
    case SDL_SCANCODE_P: return Key::P;
    case SDL_SCANCODE_F11: return Key::F11;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_D: return Key::D;
    default: return Key::None;
    }
}

void translate_key(const SDL_KeyboardEvent& k, std::vector<InputEvent>& out) {
    if (k.repeat) return;  // a held key is one press; steering reads it as held
    Key key = sdl::key_from_scancode(k.keysym.scancode);
    if (key == Key::None) return;
    InputEvent e{k.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
    e.key = key;
    e.alt = (k.keysym.mod & KMOD_ALT) != 0;
    e.shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    out.push_back(e);
}

PadButton pad_from_button(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::Right;
    default: return PadButton::None;
    }
}

Controllers::Controllers() {
    // Controllers already plugged in arrive as "added" events once the subsystem starts.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

Controllers::~Controllers() {
    // Pads and the haptic device are closed before the subsystems they came from are shut down.
    for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
    if (haptic_) SDL_HapticClose(haptic_);
    if (haptic_tried_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Controllers::open(int device_index, std::vector<InputEvent>& out) {
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) return;
    // Device indexes shift as pads come and go, while the instance id stays with a pad as long as
    // it is connected, so pads are compared by id.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    for (SDL_GameController* p : pads_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id) {
            SDL_GameControllerClose(c);  // already open: SDL counts opens, keep one
            return;
        }
    pads_.push_back(c);
    out.push_back({InputEvent::Kind::PadAdded});
}

void Controllers::close(SDL_JoystickID id, std::vector<InputEvent>& out) {
    for (size_t i = 0; i < pads_.size(); ++i) {
        // An id that matches no open pad falls through the loop and reports nothing.
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads_[i])) != id) continue;
        SDL_GameControllerClose(pads_[i]);
        pads_.erase(pads_.begin() + long(i));
        // No pad has the id -1, so vibrate() goes to the device's own vibrator until another pad
        // is used.
        if (last_used_ == id) last_used_ = -1;
        // The removed pad sends no more axis events, so its last position must not mix with the
        // next pad's first axis.
        stick_x_ = stick_y_ = 0;
        out.push_back({InputEvent::Kind::PadRemoved});
        return;
    }
}

bool Controllers::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    using K = InputEvent::Kind;
    switch (e.type) {
    // SDL puts a device index in `which` when a pad is added, but an instance id when it is
    // removed.
    case SDL_CONTROLLERDEVICEADDED: open(e.cdevice.which, out); return true;
    case SDL_CONTROLLERDEVICEREMOVED: close(e.cdevice.which, out); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        last_used_ = e.cbutton.which;
        PadButton b = pad_from_button(e.cbutton.button);
        // Still true: it was a controller event, only one with no engine button.
        if (b == PadButton::None) return true;
        InputEvent ev{e.type == SDL_CONTROLLERBUTTONDOWN ? K::PadDown : K::PadUp};
        ev.pad = b;
        out.push_back(ev);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return true;
        (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? stick_x_ : stick_y_) = axis_value(e.caxis.value);
        // Uses the new axis with the other one's last value. Measuring the length of both makes
        // the dead zone round, not square.
        float len = std::sqrt(stick_x_ * stick_x_ + stick_y_ * stick_y_);
        Vec2 v{};
        if (len > kDeadZone) {
            // Rescaled so just past the dead zone is slow and full travel is full speed.
            float k = std::min(1.0f, (len - kDeadZone) / (1 - kDeadZone)) / len;
            v = {stick_x_ * k, stick_y_ * k};
            // Set only past the dead zone, so a drifting stick on an idle pad does not claim the
            // rumble.
            last_used_ = e.caxis.which;
        }
        // Sent inside the dead zone too, as a zero vector, which is how a released stick is
        // reported.
        out.push_back({K::PadStick, v});
        return true;
    }
    default: return false;
    }
}

void Controllers::vibrate(float strength, float seconds) {
    // Clamped before the cast, since an out-of-range float to integer conversion is undefined: 0.5
    // gives 32767, and durations stop at 2000 ms.
    Uint16 level = Uint16(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    Uint32 ms = Uint32(std::clamp(seconds, 0.0f, 2.0f) * 1000.0f);
    for (SDL_GameController* c : pads_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == last_used_) {
            // The matching pad takes the request whether or not it can rumble; the vibrator below
            // serves only when no pad matches.
            SDL_GameControllerRumble(c, level, level, ms);
            return;
        }
    // A phone's vibrator shows up as a haptic device; desktops usually have none.
    if (!haptic_tried_) {
        // Set before the attempt, so a machine without haptics is probed once and not on every
        // call.
        haptic_tried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            haptic_ = SDL_HapticOpen(0);
            if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
                // A device that cannot play a simple rumble is let go, so a non-null haptic_ is
                // one ready to play.
                SDL_HapticClose(haptic_);
                haptic_ = nullptr;
            }
        }
    }
    if (haptic_) SDL_HapticRumblePlay(haptic_, std::clamp(strength, 0.0f, 1.0f), ms);
}

}  // namespace engine::sdl
