#pragma once
#include <cstdint>
#include <string_view>
#include <vector>
#include "engine/core/math.h"
#include "engine/render/art.h"

namespace engine {

/// Logical screen: a fixed 9:16 reference resolution; backends scale it to the window.
inline constexpr float kLogicalWidth = 540.0f;
inline constexpr float kLogicalHeight = 960.0f;

/// The real screen's shape in logical pixels. It is always 540 wide; on a phone longer than 16:9
/// it is taller than 960, the 9:16 field centred in it and the rest showing the world's
/// background. `safe_top` and `safe_bottom` are what the notch and the rounded corners cover:
/// user-interface elements near an edge keep clear of them.
struct ScreenShape {
    float height = kLogicalHeight;
    float safe_top = 0;
    float safe_bottom = 0;
    bool operator==(const ScreenShape&) const = default;
};

/// One thing to draw, in logical pixels (origin top-left, y down), already sorted.
struct DrawCmd {
    enum class Kind : uint8_t { Sprite, Rect, Text };
    Kind kind = Kind::Sprite;
    ArtId art = 0;              ///< Sprite: the art to draw
    Vec2 center{};              ///< centre of the drawn quad
    Vec2 size{};                ///< width and height; a negative width mirrors horizontally
    float angle = 0;            ///< degrees counter-clockwise on screen
    Color color{};              ///< multiplies the art (Rect: the fill); alpha > 1 = white flash of strength a
    std::string_view text;      ///< Text: UTF-8 text, valid until present() returns
    float text_px = 24;         ///< Text: font size in logical pixels
    int8_t align = 0;           ///< Text: -1 left, 0 centre, 1 right of center.x
};

/// What the engine hands to the backend each frame.
struct DrawList {
    Color clear{0.02f, 0.02f, 0.06f, 1};
    std::vector<DrawCmd> cmds;
    void reset() { cmds.clear(); }
};

}  // namespace engine
