#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>
#include <SDL.h>
#include "engine/render/art.h"
#include "platform/sdl/art_atlas.h"
#include "platform/sdl/shelf_packer.h"

namespace engine::sdl {

/// For the software renderer only: small sprites pre-turned to a few dozen headings, so a
/// turned bullet is drawn as an upright copy (SDL's fast blit) instead of two triangles
/// rasterised per pixel. Bullets keep their heading for life, so the copies are reused frame
/// after frame. Made on first use; art too large, or a full cache, is drawn turned as before.
class RotationCache {
public:
    static constexpr int kSteps = 64;          ///< headings per full turn
    static constexpr int kMaxSide = 96;        ///< larger art is not cached
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPages = 4;

    explicit RotationCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~RotationCache();
    RotationCache(const RotationCache&) = delete;
    RotationCache& operator=(const RotationCache&) = delete;

    struct Turned {
        SDL_Texture* texture = nullptr;
        float u0, v0, u1, v1;
        float w, h;  ///< size of the turned copy in source texels
    };
    /// The art turned counter-clockwise by `degrees` (to the nearest step), or null. `silhouette`
    /// picks the flash picture. On a miss it draws off screen, which resets the clip rect, and
    /// sets `made`: call it between batches.
    const Turned* get(ArtId id, const AtlasSlot& slot, bool silhouette, float degrees, bool& made);
    void clear();

    /// The nearest cached step for an angle, in degrees.
    static float snapped(float degrees);

private:
    bool make(const AtlasSlot& slot, bool silhouette, int step, Turned& out);

    SDL_Renderer* renderer_;
    struct Page {
        SDL_Texture* texture;
        ShelfPacker packer;
    };
    std::vector<Page> pages_;
    std::unordered_map<uint64_t, Turned> turned_;
    std::unordered_map<uint64_t, bool> refused_;
};

}  // namespace engine::sdl
