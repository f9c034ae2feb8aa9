#pragma once
#include <string>
#include <string_view>
#include <SDL.h>
#include <SDL_ttf.h>

namespace engine::sdl {

/// One TrueType face shared by every text size; holds its own TTF_Init reference so it works
/// with or without a window.
class TtfFont {
public:
    TtfFont() = default;
    TtfFont(const TtfFont&) = delete;
    TtfFont& operator=(const TtfFont&) = delete;
    ~TtfFont();

    bool open(const std::string& path, std::string& error);
    /// Remembers `path` to open on first use (or with open_pending()) instead of now.
    void open_later(std::string path);
    /// Opens the face given to open_later(), if not yet; false with the reason when it cannot
    /// (the reason is given once: later calls just return false).
    bool open_pending(std::string& error);
    bool is_open() const { return font_ != nullptr; }
    /// White glyphs at `pixel_size` (em height in pixels) with coverage in alpha; the caller
    /// frees the surface. Null for empty text or when the font cannot render it. A '\n' starts a
    /// new line.
    SDL_Surface* render_white(std::string_view utf8, int pixel_size);

private:
    std::string pending_;  ///< the face to open on first use
    std::string data_;  ///< the font file, read whole; the face reads from it while open
    TTF_Font* font_ = nullptr;
    bool ttf_ready_ = false;
    int size_ = 0;
    std::string scratch_;  ///< NUL-terminated copy of the text for the C API
};

}  // namespace engine::sdl
