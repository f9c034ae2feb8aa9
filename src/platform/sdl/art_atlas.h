#pragma once
#include <string>
#include <vector>
#include <SDL.h>
#include "engine/render/art.h"
#include "platform/sdl/shelf_packer.h"

namespace engine::sdl {

/// Where one piece of art is on the GPU: its page, the page's white silhouette (hit flashes)
/// when it has one, and the piece's texture coordinates on them.
struct AtlasSlot {
    SDL_Texture* picture = nullptr;
    SDL_Texture* silhouette = nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    SDL_Rect texels{};  ///< the same place in texels
};

/// The game's art as a few shared textures, so a frame of sprites is drawn in a few batches.
/// Sprites share pages (world art and canvas art apart); a piece too large to share (a
/// full-screen picture) has a page to itself. Only shared world pages get a silhouette:
/// world sprites are what hit flashes light up, and the large pictures never flash.
/// Nothing is kept on the CPU after upload.
class ArtAtlas {
public:
    static constexpr int kPageSize = 1024;
    /// Pieces up to this size (either side, in pixels) share pages.
    static constexpr int kMaxShared = 512;

    explicit ArtAtlas(SDL_Renderer* renderer);
    ~ArtAtlas();
    ArtAtlas(const ArtAtlas&) = delete;
    ArtAtlas& operator=(const ArtAtlas&) = delete;

    /// Uploads a piece (an id may be uploaded once; an empty picture is skipped). False with
    /// the reason when the renderer refuses it.
    bool add(ArtId id, const Art& art, std::string& error);
    /// Null when the piece has no picture.
    const AtlasSlot* slot(ArtId id) const {
        return id < slots_.size() && slots_[id].picture ? &slots_[id] : nullptr;
    }
    void clear();
    size_t page_count() const { return pages_.size(); }

private:
    struct Page {
        SDL_Texture* picture = nullptr;
        SDL_Texture* silhouette = nullptr;
        ShelfPacker packer;
        bool ui = false;
        bool shared = false;
    };
    Page* new_page(int w, int h, bool ui, bool shared, std::string& error);

    SDL_Renderer* renderer_;
    int page_size_ = kPageSize;
    std::vector<Page> pages_;
    std::vector<AtlasSlot> slots_;
};

}  // namespace engine::sdl
