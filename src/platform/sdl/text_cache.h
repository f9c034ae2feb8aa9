#pragma once
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <SDL.h>
#include "platform/sdl/baked_text.h"
#include "platform/sdl/ttf_font.h"

namespace engine::sdl {

/// Rendered strings kept as textures, most recently used first, so a steady frame draws its
/// text without creating anything.
class TextCache {
public:
    struct Entry {
        std::string text;
        int px = 0;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };

    TextCache(SDL_Renderer* renderer, TtfFont& font, size_t capacity = 256);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// The texture for `text` at `px` real pixels, made on first use; null when there is
    /// nothing to draw. While the font is not open yet, a text baked ahead is taken from
    /// `baked` without opening it.
    const Entry* get(std::string_view text, int px);
    /// Texts drawn ahead of the font, used until it opens (they are the same pictures).
    void use_baked(BakedTexts baked) { baked_ = std::move(baked); }
    /// The baked texts are no longer needed: the font is open.
    void drop_baked() { baked_.clear(); }
    void clear();

private:
    /// Views into the Entry's own string: list nodes never move, so the view stays valid.
    struct Key {
        std::string_view text;
        int px;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string_view>{}(k.text) ^ (size_t(k.px) * 0x9E3779B97F4A7C15ull);
        }
    };

    SDL_Renderer* renderer_;
    TtfFont& font_;
    BakedTexts baked_;
    size_t capacity_;
    std::list<Entry> lru_;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};

}  // namespace engine::sdl
