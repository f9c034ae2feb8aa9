/*
 * Draws art at a fixed set of headings onto shared page textures and hands out rectangles on them.
 * get() looks up a turned copy, or has make() render one onto a page of the first set. sized()
 * builds on get(), and make_sized() resamples that copy to its drawn size on a second set. Lookups
 * use packed integer keys, and failures are remembered too, so a repeated request costs no new
 * attempt. Entries point at page textures, so pages and the entries on them must be dropped
 * together.
 */
#include "platform/sdl/rotation_cache.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace engine::sdl {

namespace {
// Leaves a clear texel around each turned cell, so sampling at its edge does not pick up the
// neighbouring cell.
constexpr int kPad = 1;

/// Copies `from` of `src` to `to` on the current target as they are (no blending, no tint),
/// turned clockwise by `degrees` when `turn`.
void copy_plain(SDL_Renderer* r, SDL_Texture* src, const SDL_Rect& from, const SDL_FRect& to, bool turn, double degrees) {
    // Blend mode and tint belong to the texture, which ordinary drawing also uses, so they are
    // saved here and put back after the copy.
    SDL_BlendMode mode;
    SDL_GetTextureBlendMode(src, &mode);
    SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
    Uint8 cr, cg, cb, ca;
    SDL_GetTextureColorMod(src, &cr, &cg, &cb);
    SDL_GetTextureAlphaMod(src, &ca);
    SDL_SetTextureColorMod(src, 255, 255, 255);
    SDL_SetTextureAlphaMod(src, 255);
    if (turn)
        SDL_RenderCopyExF(r, src, &from, &to, degrees, nullptr, SDL_FLIP_NONE);
    else
        SDL_RenderCopyF(r, src, &from, &to);
    SDL_SetTextureBlendMode(src, mode);
    SDL_SetTextureColorMod(src, cr, cg, cb);
    SDL_SetTextureAlphaMod(src, ca);
}
}  // namespace

// Must run while the renderer still exists, since SDL_DestroyRenderer frees its remaining textures
// itself.
RotationCache::~RotationCache() { clear(); }

void RotationCache::clear() {
    drop_sized();
    for (Page& p : pages_) SDL_DestroyTexture(p.texture);
    pages_.clear();
    turned_.clear();
    refused_.clear();
}

// The turned copies stay, so a dropped size is made again from its turned copy without turning the
// art anew. Failed sizes are forgotten as well and get another try.
void RotationCache::drop_sized() {
    for (Page& p : sized_pages_) SDL_DestroyTexture(p.texture);
    sized_pages_.clear();
    sized_.clear();
    sized_full_ = false;
}

int RotationCache::step_of(float degrees) {
    // A step is 5.625 degrees. 45 gives 8; 359 rounds to 64 and wraps to 0; -90 gives -16, which
    // becomes 48 below.
    int s = int(std::lround(degrees * kSteps / 360.0f)) % kSteps;
    return s < 0 ? s + kSteps : s;
}

Vec2 RotationCache::turned_axes(int step) {
    // Every turned sprite drawn asks: worked out once.
    static const std::array<Vec2, kSteps> axes = [] {
        std::array<Vec2, kSteps> a;
        for (int s = 0; s < kSteps; ++s) {
            const float rad = float(s) * 360.0f / kSteps * kDegToRad;
            a[s] = {std::fabs(std::cos(rad)), std::fabs(std::sin(rad))};
        }
        return a;
    }();
    return axes[size_t(step) % kSteps];
}

Vec2 RotationCache::turned_size(int w, int h, int step) {
    const Vec2 a = turned_axes(step);
    // A 10 x 20 picture at step 16, a quarter turn, gives 20 x 10; at step 8 both sides are 30 *
    // 0.707, about 21.2.
    return {float(w) * a.x + float(h) * a.y, float(w) * a.y + float(h) * a.x};
}

const RotationCache::Turned* RotationCache::get(ArtId id, const AtlasSlot& slot, bool silhouette, int step, bool& made) {
    // The step fills the low bits, below the silhouette flag at bit 7, so it must come from
    // step_of(), which stays within 0 to 63.
    const uint64_t key = (uint64_t(id) << 8) | (uint64_t(silhouette) << 7) | uint64_t(step);
    if (auto it = turned_.find(key); it != turned_.end()) return &it->second;
    if (refused_.count(key)) return nullptr;
    Turned t;
    made = true;
    if (!make(slot, silhouette, step, t)) {
        // Kept until clear(), so art that is too large or finds no room is not tried again every
        // frame.
        refused_[key] = true;
        return nullptr;
    }
    // Pointers to unordered_map values survive later insertions, so the result holds until
    // clear().
    return &(turned_[key] = t);
}

const RotationCache::Sized* RotationCache::sized(ArtId id, const AtlasSlot& slot, bool silhouette, int step, int w, int h,
                                                 bool& made) {
    if (w <= 0 || h <= 0 || w > kMaxSizedSide || h > kMaxSizedSide) return nullptr;
    // Height and width take 12 bits each, enough for the 256 limit checked above; then come the
    // step, the flag at bit 31 and the id.
    const uint64_t key = (uint64_t(id) << 32) | (uint64_t(silhouette) << 31) | (uint64_t(step) << 24) |
                         (uint64_t(w) << 12) | uint64_t(h);
    if (auto it = sized_.find(key); it != sized_.end()) return it->second.texture ? &it->second : nullptr;
    Sized s;
    if (const Turned* t = get(id, slot, silhouette, step, made)) {
        // Set even when get() found its copy ready, because make_sized() switches the render
        // target too.
        made = true;
        if (!make_sized(*t, w, h, s)) s = Sized{};
    }
    // Failures are stored with a null texture, which the lookup above turns into null until
    // drop_sized().
    Sized& kept = sized_[key] = s;
    return kept.texture ? &kept : nullptr;
}

RotationCache::Page* RotationCache::place(std::vector<Page>& pages, int page_size, int max, int w, int h, int& x, int& y) {
    for (Page& p : pages)
        if (p.packer.place(w, h, x, y)) return &p;
    if (int(pages.size()) >= max) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, page_size, page_size);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, t);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // A new target texture has undefined contents, so it is cleared to transparent before anything
    // is copied onto it.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_SetRenderTarget(renderer_, previous);
    pages.push_back({t, ShelfPacker(page_size, page_size)});
    // Points into the vector, so a later push_back may invalidate it; callers use it at once and
    // keep only the texture.
    Page* page = &pages.back();
    return page->packer.place(w, h, x, y) ? page : nullptr;
}

bool RotationCache::make(const AtlasSlot& slot, bool silhouette, int step, Turned& out) {
    SDL_Texture* src = silhouette ? slot.silhouette : slot.picture;
    const SDL_Rect& r = slot.texels;
    if (!src || r.w > kMaxSide || r.h > kMaxSide || r.w <= 0 || r.h <= 0) return false;
    const Vec2 size = turned_size(r.w, r.h, step);
    const float tw = size.x, th = size.y;
    // The cell is the turned box rounded up plus padding: 21.2 becomes 22 + 2 = 24.
    const int cw = int(std::ceil(tw)) + 2 * kPad, ch = int(std::ceil(th)) + 2 * kPad;
    int x = 0, y = 0;
    Page* page = place(pages_, kPageSize, kMaxPages, cw, ch, x, y);
    if (!page) return false;
    // Copy the texels as they are (no blending onto the transparent page), turned about the
    // centre of the cell; SDL turns clockwise, the engine counter-clockwise.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, page->texture);
    const float cx = float(x) + float(cw) * 0.5f, cy = float(y) + float(ch) * 0.5f;
    // The rectangle has the unturned size; with no pivot given, SDL turns it about its own centre,
    // which is the cell's centre.
    const SDL_FRect dst{cx - float(r.w) * 0.5f, cy - float(r.h) * 0.5f, float(r.w), float(r.h)};
    copy_plain(renderer_, src, r, dst, true, -double(step) * 360.0 / kSteps);
    SDL_SetRenderTarget(renderer_, previous);
    out.texture = page->texture;
    // The coordinates frame the exact turned box without the padding, so they usually fall between
    // texels. In a 24-wide cell at x = 0, a 21.2-wide box runs from about 1.4 to 22.6.
    out.u0 = (cx - tw * 0.5f) / kPageSize;
    out.v0 = (cy - th * 0.5f) / kPageSize;
    out.u1 = (cx + tw * 0.5f) / kPageSize;
    out.v1 = (cy + th * 0.5f) / kPageSize;
    out.w = tw;
    out.h = th;
    return true;
}

bool RotationCache::make_sized(const Turned& t, int w, int h, Sized& out) {
    // The texels a quad with the turned copy's corners samples, rounded the way the renderer
    // rounds them when it draws such a quad as a copy.
    const float page = float(kPageSize);
    SDL_Rect from{int(t.u0 * page), int(t.v0 * page), 0, 0};
    // The width is cut from the far edge minus the already truncated start: 1.4 to 22.6 gives x =
    // 1 and a width of 21.
    from.w = int(t.u1 * page - float(from.x));
    from.h = int(t.v1 * page - float(from.y));
    if (from.w <= 0 || from.h <= 0) return false;
    int x = 0, y = 0;
    Page* p = place(sized_pages_, kSizedPageSize, kMaxSizedPages, w, h, x, y);
    if (!p) {
        // SdlPlatform's draw_list() reads this to decide when to drop the sized copies.
        sized_full_ = true;
        return false;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, p->texture);
    const SDL_Rect to{x, y, w, h};
    copy_plain(renderer_, t.texture, from, SDL_FRect{float(x), float(y), float(w), float(h)}, false, 0);
    // Only what has some alpha is kept: blending a fully transparent pixel leaves the screen as it was.
    readback_.resize(size_t(w) * h);
    // Reads from the current target, so it has to come before the previous target is restored.
    const bool read = SDL_RenderReadPixels(renderer_, &to, SDL_PIXELFORMAT_ARGB8888, readback_.data(), w * 4) == 0;
    SDL_SetRenderTarget(renderer_, previous);
    if (!read) return false;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (readback_[size_t(j) * w + i] >> 24) {
                x0 = std::min(x0, i);
                x1 = std::max(x1, i);
                y0 = std::min(y0, j);
                y1 = std::max(y1, j);
            }
    out.texture = p->texture;
    if (x1 < 0) {
        // Nothing visible still counts as success: the texture is set and the size is zero, so the
        // caller skips drawing instead of falling back to the turned copy.
        out.src = {x, y, 0, 0};
        return true;
    }
    // The bounds are inclusive, hence the + 1: visible columns 2 to 7 give a width of 6 and dx =
    // 2.
    out.src = {x + x0, y + y0, x1 - x0 + 1, y1 - y0 + 1};
    out.dx = x0;
    out.dy = y0;
    return true;
}

}  // namespace engine::sdl
