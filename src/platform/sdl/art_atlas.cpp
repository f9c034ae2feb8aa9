#include "platform/sdl/art_atlas.h"
#include <algorithm>

namespace engine::sdl {

namespace {

constexpr int kPad = 1;  // texels of repeated edge around a shared piece, so filtering stays inside it

/// Linear filtering samples the colour of fully transparent texels next to the shape; give them
/// their neighbours' colour so scaled edges do not pick up a dark fringe. The result has `pad`
/// texels more on every side, copies of the nearest edge texel.
std::vector<uint8_t> bleed_and_pad(const Image& img, int pad) {
    const int w = img.width, h = img.height, pw = w + 2 * pad, ph = h + 2 * pad;
    std::vector<uint8_t> out(size_t(pw) * ph * 4);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            int sx = std::clamp(x - pad, 0, w - 1), sy = std::clamp(y - pad, 0, h - 1);
            size_t i = (size_t(sy) * w + sx) * 4, o = (size_t(y) * pw + x) * 4;
            std::copy_n(&img.rgba[i], 4, &out[o]);
            if (img.rgba[i + 3] != 0) continue;
            int sum[3] = {0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = sx + dx, ny = sy + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    size_t j = (size_t(ny) * w + nx) * 4;
                    if (img.rgba[j + 3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += img.rgba[j + c];
                    ++n;
                }
            if (n > 0)
                for (int c = 0; c < 3; ++c) out[o + c] = uint8_t(sum[c] / n);
        }
    return out;
}

SDL_Texture* make_texture(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

}  // namespace

ArtAtlas::ArtAtlas(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        page_size_ = std::min({kPageSize, info.max_texture_width, info.max_texture_height});
}

ArtAtlas::~ArtAtlas() { clear(); }

void ArtAtlas::clear() {
    for (Page& p : pages_) {
        if (p.picture) SDL_DestroyTexture(p.picture);
        if (p.silhouette) SDL_DestroyTexture(p.silhouette);
    }
    pages_.clear();
    slots_.clear();
}

ArtAtlas::Page* ArtAtlas::new_page(int w, int h, bool ui, bool shared, std::string& error) {
    Page p{nullptr, nullptr, ShelfPacker(w, h), ui, shared};
    p.picture = make_texture(renderer_, w, h);
    if (p.picture && shared && !ui) p.silhouette = make_texture(renderer_, w, h);
    if (!p.picture || (shared && !ui && !p.silhouette)) {
        error = SDL_GetError();
        if (p.picture) SDL_DestroyTexture(p.picture);
        if (p.silhouette) SDL_DestroyTexture(p.silhouette);
        return nullptr;
    }
    if (shared) {
        // Texels between pieces are sampled at their edges: start the page transparent.
        std::vector<uint8_t> clear(size_t(w) * h * 4, 0);
        SDL_UpdateTexture(p.picture, nullptr, clear.data(), w * 4);
        if (p.silhouette) SDL_UpdateTexture(p.silhouette, nullptr, clear.data(), w * 4);
    }
    pages_.push_back(p);
    return &pages_.back();
}

bool ArtAtlas::add(ArtId id, const Art& art, std::string& error) {
    const Image& img = art.image;
    if (img.empty() || img.rgba.size() < size_t(img.width) * img.height * 4) return true;
    if (slots_.size() <= id) slots_.resize(id + 1);
    const bool shared = img.width <= std::min(kMaxShared, page_size_ / 2) && img.height <= std::min(kMaxShared, page_size_ / 2);
    const int pad = shared ? kPad : 0;
    const int pw = img.width + 2 * pad, ph = img.height + 2 * pad;
    Page* page = nullptr;
    int x = 0, y = 0;
    if (shared) {
        for (Page& p : pages_)
            if (p.shared && p.ui == art.ui && p.packer.place(pw, ph, x, y)) { page = &p; break; }
        if (!page) {
            page = new_page(page_size_, page_size_, art.ui, true, error);
            if (!page) return false;
            page->packer.place(pw, ph, x, y);
        }
    } else {
        page = new_page(img.width, img.height, art.ui, false, error);
        if (!page) return false;
    }
    std::vector<uint8_t> pixels = bleed_and_pad(img, pad);
    SDL_Rect dst{x, y, pw, ph};
    if (SDL_UpdateTexture(page->picture, &dst, pixels.data(), pw * 4) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (page->silhouette) {
        for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
        SDL_UpdateTexture(page->silhouette, &dst, pixels.data(), pw * 4);
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(page->picture, nullptr, nullptr, &tw, &th);
    AtlasSlot& s = slots_[id];
    s.picture = page->picture;
    s.silhouette = page->silhouette;
    s.u0 = float(x + pad) / float(tw);
    s.v0 = float(y + pad) / float(th);
    s.u1 = float(x + pad + img.width) / float(tw);
    s.v1 = float(y + pad + img.height) / float(th);
    s.texels = {x + pad, y + pad, img.width, img.height};
    return true;
}

}  // namespace engine::sdl
