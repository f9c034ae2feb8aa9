#pragma once

namespace engine::sdl {

/// Places rectangles on a fixed page in rows ("shelves"), left to right, each row as tall as
/// its tallest piece. Art arrives one piece at a time while the game runs, so the packer
/// cannot sort; sprites of one kind are alike in size, which keeps the rows full enough.
class ShelfPacker {
public:
    ShelfPacker(int width, int height) : width_(width), height_(height) {}

    /// Top-left corner for a w x h piece; false when the page has no room left for it.
    bool place(int w, int h, int& x, int& y) {
        if (w > width_ || h > height_ || w <= 0 || h <= 0) return false;
        if (x_ + w > width_) {
            shelf_y_ += shelf_h_;
            x_ = 0;
            shelf_h_ = 0;
        }
        if (shelf_y_ + h > height_) return false;
        x = x_;
        y = shelf_y_;
        x_ += w;
        if (h > shelf_h_) shelf_h_ = h;
        return true;
    }

private:
    int width_, height_;
    int x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
};

}  // namespace engine::sdl
