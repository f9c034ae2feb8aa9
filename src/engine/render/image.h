#pragma once
#include <cstdint>
#include <vector>

namespace engine {

/// An RGBA8 image, straight (non-premultiplied) alpha, rows top to bottom.
/// Pixel (x, y) is rgba[(y * width + x) * 4 + c].
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace engine
