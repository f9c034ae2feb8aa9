#pragma once
#include <algorithm>
#include <cmath>
#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace engine {

/// The longest portrait shape filled edge to edge (20:9); longer screens get bars above and below.
inline constexpr float kTallestScreen = kLogicalWidth * 20.0f / 9.0f;

/// How tall the logical screen is on an output of out_w x out_h pixels: 960 up to 16:9,
/// growing with the output up to 20:9. Wider outputs keep the 9:16 field with bars at the sides.
inline float screen_height_for(int out_w, int out_h) {
    if (out_w <= 0 || out_h <= 0) return kLogicalHeight;
    return std::clamp(kLogicalWidth * float(out_h) / float(out_w), kLogicalHeight, kTallestScreen);
}

/// Maps the logical screen (540 wide, `screen_h` tall) onto a real output of any size: uniform
/// scale, centred, bars where the shapes differ. Kept free of SDL so the maths can be tested
/// without a window.
struct Letterbox {
    float scale = 1;  ///< output pixels per logical pixel
    float off_x = 0;  ///< output pixel where the screen's left edge lands
    float off_y = 0;  ///< output pixel where the screen's top edge lands
    float screen_h = kLogicalHeight;  ///< logical height of the screen

    /// Fits a screen `screen_h` logical pixels tall into an output of out_w x out_h real pixels.
    /// Offsets are whole pixels so the edge stays crisp. An empty output (minimised window)
    /// gives the identity.
    static Letterbox compute(int out_w, int out_h, float screen_h = kLogicalHeight) {
        if (out_w <= 0 || out_h <= 0) return {1, 0, 0, screen_h};
        float s = std::min(float(out_w) / kLogicalWidth, float(out_h) / screen_h);
        return {s, std::round((float(out_w) - kLogicalWidth * s) * 0.5f),
                std::round((float(out_h) - screen_h * s) * 0.5f), screen_h};
    }
    Vec2 to_output(Vec2 logical) const { return {off_x + logical.x * scale, off_y + logical.y * scale}; }
    Vec2 to_logical(Vec2 output) const { return {(output.x - off_x) / scale, (output.y - off_y) / scale}; }
    /// Size of the screen in output pixels.
    float field_width() const { return kLogicalWidth * scale; }
    float field_height() const { return screen_h * scale; }
};

/// Window coordinates (points, what input events report) to output pixels. On HiDPI screens the
/// renderer has more pixels than the window has points.
inline Vec2 window_to_output(Vec2 window_pos, int win_w, int win_h, int out_w, int out_h) {
    float fx = win_w > 0 ? float(out_w) / float(win_w) : 1.0f;
    float fy = win_h > 0 ? float(out_h) / float(win_h) : 1.0f;
    return {window_pos.x * fx, window_pos.y * fy};
}

}  // namespace engine
