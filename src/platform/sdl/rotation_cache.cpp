#include "platform/sdl/rotation_cache.h"
#include <cmath>
#include "engine/core/math.h"

namespace engine::sdl {

namespace {
constexpr int kPad = 1;

int step_of(float degrees) {
    int s = int(std::lround(degrees * RotationCache::kSteps / 360.0f)) % RotationCache::kSteps;
    return s < 0 ? s + RotationCache::kSteps : s;
}
}  // namespace

RotationCache::~RotationCache() { clear(); }

void RotationCache::clear() {
    for (Page& p : pages_) SDL_DestroyTexture(p.texture);
    pages_.clear();
    turned_.clear();
    refused_.clear();
}

float RotationCache::snapped(float degrees) { return float(step_of(degrees)) * 360.0f / kSteps; }

const RotationCache::Turned* RotationCache::get(ArtId id, const AtlasSlot& slot, bool silhouette, float degrees, bool& made) {
    const int step = step_of(degrees);
    const uint64_t key = (uint64_t(id) << 8) | (uint64_t(silhouette) << 7) | uint64_t(step);
    if (auto it = turned_.find(key); it != turned_.end()) return &it->second;
    if (refused_.count(key)) return nullptr;
    Turned t;
    made = true;
    if (!make(slot, silhouette, step, t)) {
        refused_[key] = true;
        return nullptr;
    }
    return &(turned_[key] = t);
}

bool RotationCache::make(const AtlasSlot& slot, bool silhouette, int step, Turned& out) {
    SDL_Texture* src = silhouette ? slot.silhouette : slot.picture;
    const SDL_Rect& r = slot.texels;
    if (!src || r.w > kMaxSide || r.h > kMaxSide || r.w <= 0 || r.h <= 0) return false;
    const float rad = float(step) * 360.0f / kSteps * kDegToRad;
    const float cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
    const float tw = float(r.w) * cs + float(r.h) * sn, th = float(r.w) * sn + float(r.h) * cs;
    const int cw = int(std::ceil(tw)) + 2 * kPad, ch = int(std::ceil(th)) + 2 * kPad;
    int x = 0, y = 0;
    Page* page = nullptr;
    for (Page& p : pages_)
        if (p.packer.place(cw, ch, x, y)) { page = &p; break; }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    if (!page) {
        if (int(pages_.size()) >= kMaxPages) return false;
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kPageSize, kPageSize);
        if (!t) return false;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer_, t);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        pages_.push_back({t, ShelfPacker(kPageSize, kPageSize)});
        page = &pages_.back();
        if (!page->packer.place(cw, ch, x, y)) {
            SDL_SetRenderTarget(renderer_, previous);
            return false;
        }
    }
    // Copy the texels as they are (no blending onto the transparent page), turned about the
    // centre of the cell; SDL turns clockwise, the engine counter-clockwise.
    SDL_SetRenderTarget(renderer_, page->texture);
    SDL_BlendMode mode;
    SDL_GetTextureBlendMode(src, &mode);
    SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
    Uint8 cr, cg, cb, ca;
    SDL_GetTextureColorMod(src, &cr, &cg, &cb);
    SDL_GetTextureAlphaMod(src, &ca);
    SDL_SetTextureColorMod(src, 255, 255, 255);
    SDL_SetTextureAlphaMod(src, 255);
    const float cx = float(x) + float(cw) * 0.5f, cy = float(y) + float(ch) * 0.5f;
    SDL_FRect dst{cx - float(r.w) * 0.5f, cy - float(r.h) * 0.5f, float(r.w), float(r.h)};
    SDL_RenderCopyExF(renderer_, src, &r, &dst, -double(step) * 360.0 / kSteps, nullptr, SDL_FLIP_NONE);
    SDL_SetTextureBlendMode(src, mode);
    SDL_SetTextureColorMod(src, cr, cg, cb);
    SDL_SetTextureAlphaMod(src, ca);
    SDL_SetRenderTarget(renderer_, previous);
    out.texture = page->texture;
    out.u0 = (cx - tw * 0.5f) / kPageSize;
    out.v0 = (cy - th * 0.5f) / kPageSize;
    out.u1 = (cx + tw * 0.5f) / kPageSize;
    out.v1 = (cy + th * 0.5f) / kPageSize;
    out.w = tw;
    out.h = th;
    return true;
}

}  // namespace engine::sdl
