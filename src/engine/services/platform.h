#pragma once
#include <string>
#include <vector>
#include "engine/core/math.h"
#include "engine/render/art.h"
#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/services/audio.h"

namespace engine {

/// Input and life-cycle events, pointer positions in logical pixels (origin top-left, y down).
struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, FocusLost, FocusGained, Quit };
    Kind kind;
    Vec2 pos{};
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
    /// Called once after the art library is built; upload textures here.
    virtual void load_art(const ArtLibrary& art) = 0;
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
};

}  // namespace engine
