#pragma once
#include <vector>
#include <SDL.h>
#include "engine/core/math.h"

namespace engine::sdl {

/// The whole output pixels the software renderer draws an upright quad (centre, half size) to
/// when it draws it as a copy: SDL truncates the quad's corner and its size toward zero.
inline SDL_Rect copy_box(Vec2 center, Vec2 half) {
    const float x0 = center.x - half.x, x1 = center.x + half.x, y0 = center.y - half.y, y1 = center.y + half.y;
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

/// Textured quads gathered into one SDL_RenderGeometry call per run of the same texture,
/// instead of one copy (and two colour state changes) per sprite.
class SpriteBatch {
public:
    explicit SpriteBatch(SDL_Renderer* renderer) : renderer_(renderer) {}

    /// Queues a quad: centre and half size in output pixels, turned by (cos, sin) counter-
    /// clockwise on screen, with texture coordinates u0..u1 left to right, v0..v1 top to
    /// bottom (swap them to mirror). A new texture first draws what is queued.
    void quad(SDL_Texture* texture, Vec2 center, Vec2 half, float cs, float sn, float u0, float v0, float u1, float v1,
              SDL_Color color) {
        if (texture != texture_) {
            flush();
            texture_ = texture;
        }
        // Screen y points down: a counter-clockwise turn moves +x toward -y.
        const float ax = half.x * cs, ay = -half.x * sn;  // the quad's half x axis
        const float bx = half.y * sn, by = half.y * cs;   // its half y axis (downward)
        const float cx = center.x, cy = center.y;
        size_t n = vertices_.size();
        vertices_.resize(n + 4);
        SDL_Vertex* v = &vertices_[n];
        v[0] = {{cx - ax - bx, cy - ay - by}, color, {u0, v0}};
        v[1] = {{cx + ax - bx, cy + ay - by}, color, {u1, v0}};
        v[2] = {{cx + ax + bx, cy + ay + by}, color, {u1, v1}};
        v[3] = {{cx - ax + bx, cy - ay + by}, color, {u0, v1}};
    }

    /// Draws texels `src` of `texture` upright at the same size at whole output pixel `x`, `y`,
    /// after what is queued. For the software renderer: it draws every quad as a copy of its
    /// own anyway, and a copy given as one skips its search for rectangles among triangles.
    void copy(SDL_Texture* texture, const SDL_Rect& src, int x, int y, SDL_Color color) {
        flush();
        const SDL_Rect dst{x, y, src.w, src.h};
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopy(renderer_, texture, &src, &dst);
    }

    /// Draws everything queued.
    void flush() {
        if (vertices_.empty()) return;
        const size_t quads = vertices_.size() / 4;
        // The index pattern only ever grows, so steady frames reuse it.
        for (size_t q = indices_.size() / 6; q < quads; ++q) {
            const int b = int(q * 4);
            indices_.insert(indices_.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(), int(vertices_.size()), indices_.data(), int(quads * 6));
        vertices_.clear();
        ++batches_;
    }

    /// Batches drawn since the last call (for measuring).
    int take_batch_count() { int b = batches_; batches_ = 0; return b; }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    int batches_ = 0;
};

}  // namespace engine::sdl
