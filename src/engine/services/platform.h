#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "engine/core/math.h"
#include "engine/render/art.h"
#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/services/audio.h"

namespace engine {

/// The keys the game listens to; platforms translate their own codes into these.
enum class Key : uint8_t { None, Escape, Back, P, F11, Enter, Space, Tab, Up, Down, Left, Right, W, A, S, D };
/// Game-controller buttons, named by their place on a standard pad (A bottom, B right).
enum class PadButton : uint8_t { None, A, B, Start, Back, Up, Down, Left, Right };

/// Input and life-cycle events, pointer positions in logical pixels (origin top-left, y down).
struct InputEvent {
    enum class Kind {
        PointerDown, PointerMove, PointerUp, FocusLost, FocusGained, Quit,
        KeyDown, KeyUp,     ///< `key`; `alt`/`shift` held with it
        PadDown, PadUp,     ///< `pad`
        PadStick,           ///< `pos`: the left stick, -1..1 each way, y down, dead zone removed
        PadAdded, PadRemoved,
    };
    Kind kind;
    Vec2 pos{};
    Key key = Key::None;
    PadButton pad = PadButton::None;
    bool alt = false;
    bool shift = false;
};

/// Draws text into an image (white glyphs on transparent); used by software rendering.
class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    virtual Image render(std::string_view utf8, int pixel_size) = 0;
};

/// A backend: window (or none), input, drawing and sound.
class Platform {
public:
    virtual ~Platform() = default;
    /// Uploads every piece of the library (replacing what was uploaded before).
    virtual void load_art(const ArtLibrary& art) = 0;
    /// Uploads one piece built after the others (art arrives while the boot screen shows).
    /// Backends keep their own copy: the caller may free the picture afterwards.
    virtual void upload_art(ArtId id, const Art& art) = 0;
    /// Appends pending events to `out`.
    virtual void poll(std::vector<InputEvent>& out) = 0;
    /// Draws one frame.
    virtual void present(const DrawList& list) = 0;
    /// Writes the last presented frame as PNG; false (with a message on stderr) on failure.
    virtual bool screenshot(const std::string& png_path) = 0;
    virtual AudioService& audio() = 0;
    /// Seconds of real time (monotonic).
    virtual double now_seconds() = 0;
    virtual bool headless() const = 0;
    /// Full screen on or off (desktop windows; elsewhere nothing happens).
    virtual void set_fullscreen(bool on) { (void)on; }
    /// A short rumble of `strength` 0..1 for `seconds`, where the device has one.
    virtual void vibrate(float strength, float seconds) { (void)strength; (void)seconds; }
    /// False where quitting would only leave a frozen page (the browser); the game then offers
    /// no way to quit.
    virtual bool can_quit() const { return true; }
    /// The screen the next frame is drawn on (see ScreenShape); headless: the bare field.
    virtual ScreenShape screen_shape() { return {}; }
    /// A logical screen position in window points (what the page's pointer events use).
    virtual Vec2 logical_to_window(Vec2 logical) { return logical; }
    /// Real pixels per logical pixel at the largest size the field can be shown here: the
    /// density art is built at, so it stays crisp without holding more pixels than a screen
    /// can show.
    virtual float art_density() const { return 1; }
    /// The most pixels one picture may have here (0: no limit). Where memory is short, the
    /// largest pictures (backgrounds: soft gradients and glows) are built coarser to fit and
    /// drawn at the same size, so they look the same but rasterise in a fraction of the
    /// memory and time.
    virtual double picture_pixel_limit() const { return 0; }
};

}  // namespace engine
