#include "platform/sdl/text_cache.h"

namespace engine::sdl {

TextCache::TextCache(SDL_Renderer* renderer, TtfFont& font, size_t capacity)
    : renderer_(renderer), font_(font), capacity_(capacity < 1 ? 1 : capacity) {}

TextCache::~TextCache() { clear(); }

void TextCache::clear() {
    index_.clear();
    for (Entry& e : lru_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    lru_.clear();
}

const TextCache::Entry* TextCache::get(std::string_view text, int px) {
    if (text.empty()) return nullptr;
    auto found = index_.find(Key{text, px});
    if (found != index_.end()) {
        lru_.splice(lru_.begin(), lru_, found->second);
        return &*found->second;
    }

    SDL_Surface* surface = font_.is_open() ? nullptr : baked_.surface(text, px);
    if (!surface) surface = font_.render_white(text, px);
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

    lru_.push_front(Entry{std::string(text), px, texture, w, h});
    index_.emplace(Key{lru_.front().text, px}, lru_.begin());
    while (lru_.size() > capacity_) {
        Entry& old = lru_.back();
        index_.erase(Key{old.text, old.px});
        SDL_DestroyTexture(old.texture);
        lru_.pop_back();
    }
    return &lru_.front();
}

}  // namespace engine::sdl
