#pragma once
#include <vector>
#include <SDL.h>
#include "engine/core/math.h"

namespace engine::sdl {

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
