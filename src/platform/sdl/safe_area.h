#pragma once

namespace engine {

/// The parts of the window that a notch or rounded corners cover, in window points.
struct SafeInsets {
    float top = 0, bottom = 0;
};

/// Asked each frame, since rotating a phone changes them. A desktop window has none; the
/// browser page measures CSS's safe-area insets.
SafeInsets safe_area_insets();

}  // namespace engine
