#pragma once
#include <algorithm>
#include <cmath>
#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace engine {

/// Maps the fixed logical field onto a real output of any size: uniform scale, centred,
/// bars on the two long sides. Kept free of SDL so the maths can be tested without a window.
struct Letterbox {
    float scale = 1;  ///< output pixels per logical pixel
    float off_x = 0;  ///< output pixel where the field's left edge lands
    float off_y = 0;  ///< output pixel where the field's top edge lands

    /// Fits the field into an output of out_w x out_h real pixels. Offsets are whole pixels so
    /// the field edge stays crisp. An empty output (minimised window) gives the identity.
    static Letterbox compute(int out_w, int out_h) {
        if (out_w <= 0 || out_h <= 0) return {};
        float s = std::min(float(out_w) / kLogicalWidth, float(out_h) / kLogicalHeight);
        return {s, std::round((float(out_w) - kLogicalWidth * s) * 0.5f),
                std::round((float(out_h) - kLogicalHeight * s) * 0.5f)};
    }
    Vec2 to_output(Vec2 logical) const { return {off_x + logical.x * scale, off_y + logical.y * scale}; }
    Vec2 to_logical(Vec2 output) const { return {(output.x - off_x) / scale, (output.y - off_y) / scale}; }
    /// Size of the field in output pixels.
    float field_width() const { return kLogicalWidth * scale; }
    float field_height() const { return kLogicalHeight * scale; }
};

/// Window coordinates (points, what input events report) to output pixels. On HiDPI screens the
/// renderer has more pixels than the window has points.
inline Vec2 window_to_output(Vec2 window_pos, int win_w, int win_h, int out_w, int out_h) {
    float fx = win_w > 0 ? float(out_w) / float(win_w) : 1.0f;
    float fy = win_h > 0 ? float(out_h) / float(win_h) : 1.0f;
    return {window_pos.x * fx, window_pos.y * fy};
}

}  // namespace engine
