/*
 * Folds one frame's key, pad and stick events into a fresh UiActions. One-shot requests such as
 * confirm or nudge last for that frame, while held directions and the stick position stay in the
 * object between calls. Steering is worked out after the last event, from whatever is held by
 * then, so it continues through frames that bring no events.
 */
#include "engine/ui/ui_input.h"
#include <cmath>

namespace engine {

namespace {

constexpr float kStickFocus = 0.6f;   // the stick moves the focus ring once pushed this far
constexpr float kStickRelease = 0.3f; // and again only after coming back inside this

/// Which way a key steers, or -1.
int key_dir(Key k) {
    switch (k) {
    case Key::Up: case Key::W: return 0;
    case Key::Down: case Key::S: return 1;
    case Key::Left: case Key::A: return 2;
    case Key::Right: case Key::D: return 3;
    default: return -1;
    }
}

int pad_dir(PadButton b) {
    switch (b) {
    case PadButton::Up: return 0;
    case PadButton::Down: return 1;
    case PadButton::Left: return 2;
    case PadButton::Right: return 3;
    default: return -1;
    }
}

// Indexed by the numbers key_dir and pad_dir return, which must keep the order of Dir: up, down,
// left, right.
constexpr Vec2 kDirVec[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};

}  // namespace

// Leaves actions_ alone, so presses already read this frame still count. Clearing stick_out_ lets
// the next full push nudge again.
void UiInput::release_all() {
    for (bool& h : key_held_) h = false;
    for (bool& h : pad_held_) h = false;
    stick_ = {};
    stick_out_ = false;
}

void UiInput::press_dir(Dir d) {
    actions_.nudge = kDirVec[d];
    actions_.any = true;
}

void UiInput::read(std::span<const InputEvent> events) {
    using K = InputEvent::Kind;
    actions_ = UiActions{};
    for (const InputEvent& e : events) {
        switch (e.kind) {
        case K::KeyDown: {
            actions_.any = true;
            if (int d = key_dir(e.key); d >= 0) {
                // A repeated key down for a direction already held gives no second nudge, though
                // it still sets any.
                if (!key_held_[d]) press_dir(Dir(d));
                key_held_[d] = true;
                break;
            }
            switch (e.key) {
            case Key::Escape: case Key::Back: actions_.back = true; break;
            case Key::P: actions_.pause = true; break;
            case Key::F11: actions_.fullscreen = true; break;
            case Key::Enter:
                if (e.alt) actions_.fullscreen = true;
                else actions_.confirm = true;
                break;
            case Key::Space: actions_.confirm = true; break;
            case Key::Tab: actions_.tab = e.shift ? -1 : 1; break;
            default: break;
            }
            break;
        }
        case K::KeyUp:
            if (int d = key_dir(e.key); d >= 0) key_held_[d] = false;
            break;
        case K::PadDown: {
            actions_.any = true;
            if (int d = pad_dir(e.pad); d >= 0) {
                if (!pad_held_[d]) press_dir(Dir(d));
                pad_held_[d] = true;
                break;
            }
            switch (e.pad) {
            case PadButton::A: actions_.confirm = true; break;
            case PadButton::B: case PadButton::Back: actions_.back = true; break;
            case PadButton::Start: actions_.pause = true; break;
            default: break;
            }
            break;
        }
        case K::PadUp:
            if (int d = pad_dir(e.pad); d >= 0) pad_held_[d] = false;
            break;
        case K::PadStick: {
            stick_ = {e.pos.x, -e.pos.y};  // events are y down, steering is y up
            float len = length(stick_);
            // The gap between the two limits stops a stick trembling near one of them from nudging
            // repeatedly: 0.65 nudges once, 0.45 changes nothing, 0.25 re-arms, and only then does
            // 0.6 nudge again.
            if (!stick_out_ && len >= kStickFocus) {
                stick_out_ = true;
                actions_.any = true;
                // The larger component picks a single axis; an exact diagonal goes vertical
                // because the comparison is strict.
                actions_.nudge = std::fabs(stick_.x) > std::fabs(stick_.y) ? Vec2{stick_.x > 0 ? 1.f : -1.f, 0}
                                                                           : Vec2{0, stick_.y > 0 ? 1.f : -1.f};
            } else if (len < kStickRelease) {
                stick_out_ = false;
            }
            break;
        }
        case K::PadRemoved: release_all(); break;
        case K::FocusLost: release_all(); break;
        default: break;
        }
    }
    Vec2 s = stick_;
    // A direction held on both keys and pad counts once, and opposite directions cancel out.
    for (int d = 0; d < kDirs; ++d)
        if (key_held_[d] || pad_held_[d]) s = s + kDirVec[d];
    float len = length(s);
    // Up and right add to (1, 1), length about 1.41, and are scaled to about (0.71, 0.71), so
    // diagonals are no faster. A half-pushed stick keeps its length of 0.5.
    actions_.steer = len > 1 ? s * (1 / len) : s;
}

}  // namespace engine
