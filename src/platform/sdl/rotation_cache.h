#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>
#include <SDL.h>
#include "engine/core/math.h"
#include "engine/render/art.h"
#include "platform/sdl/art_atlas.h"
#include "platform/sdl/shelf_packer.h"

namespace engine::sdl {

/// For the software renderer only: small sprites pre-turned to a few dozen headings, so a
/// turned bullet is drawn as an upright copy (SDL's fast blit) instead of two triangles
/// rasterised per pixel. Bullets keep their heading for life, so the copies are reused frame
/// after frame. Made on first use; art too large, or a full cache, is drawn turned as before.
///
/// Each turned copy is also kept resampled to the exact pixel size it is drawn at, and cut down
/// to its visible pixels: SDL would otherwise scale it again for every sprite (into a scratch
/// picture it allocates each time), and blend the transparent corners a turn adds.
class RotationCache {
public:
    static constexpr int kSteps = 64;          ///< headings per full turn
    static constexpr int kMaxSide = 96;        ///< larger art is not cached
    /// Pages are small, so a few kinds of bullet take little memory.
    static constexpr int kPageSize = 512;
    static constexpr int kMaxPages = 16;
    static constexpr int kSizedPageSize = 512;  ///< pages of drawn-size copies
    static constexpr int kMaxSizedPages = 8;
    static constexpr int kMaxSizedSide = 256;   ///< larger drawn sizes are scaled as they are drawn

    explicit RotationCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~RotationCache();
    RotationCache(const RotationCache&) = delete;
    RotationCache& operator=(const RotationCache&) = delete;

    struct Turned {
        SDL_Texture* texture = nullptr;
        float u0, v0, u1, v1;
        float w, h;  ///< size of the turned copy in source texels
    };
    /// A turned copy at its drawn size: `src` on `texture` holds its visible pixels, which
    /// start `dx`, `dy` pixels into the drawn rectangle. An empty `src` has nothing to draw.
    struct Sized {
        SDL_Texture* texture = nullptr;
        SDL_Rect src{};
        int dx = 0, dy = 0;
    };

    /// The nearest cached heading for an angle in degrees counter-clockwise.
    static int step_of(float degrees);
    /// Size in texels of the turned copy of a w x h picture (its upright bounding box).
    static Vec2 turned_size(int w, int h, int step);
    /// The absolute cosine and sine of a step's angle.
    static Vec2 turned_axes(int step);

    /// The art turned counter-clockwise by `step` headings, or null. `silhouette` picks the
    /// flash picture. On a miss it draws off screen, which resets the clip rect, and sets
    /// `made`: call it between batches.
    const Turned* get(ArtId id, const AtlasSlot& slot, bool silhouette, int step, bool& made);
    /// The same turned copy scaled to w x h output pixels exactly as drawing it there would
    /// scale it, or null (too large, or no room). Misses as for get().
    const Sized* sized(ArtId id, const AtlasSlot& slot, bool silhouette, int step, int w, int h, bool& made);
    /// Forgets the drawn-size copies: once the output's scale changes their sizes are not drawn
    /// again, and a full set may hold sizes a passing effect drew once.
    void drop_sized();
    /// A drawn-size copy was refused for want of room since the copies were last dropped.
    bool sized_full() const { return sized_full_; }
    void clear();

private:
    struct Page {
        SDL_Texture* texture;
        ShelfPacker packer;
    };
    bool make(const AtlasSlot& slot, bool silhouette, int step, Turned& out);
    bool make_sized(const Turned& turned, int w, int h, Sized& out);
    /// Room for a w x h piece on one of `pages` (a new page while fewer than `max`); null when full.
    Page* place(std::vector<Page>& pages, int page_size, int max, int w, int h, int& x, int& y);

    SDL_Renderer* renderer_;
    std::vector<Page> pages_;
    std::vector<Page> sized_pages_;
    std::unordered_map<uint64_t, Turned> turned_;
    std::unordered_map<uint64_t, bool> refused_;
    std::unordered_map<uint64_t, Sized> sized_;  ///< a null texture: could not be made
    std::vector<uint32_t> readback_;
    bool sized_full_ = false;
};

}  // namespace engine::sdl
