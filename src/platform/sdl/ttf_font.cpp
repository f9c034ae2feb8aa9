#include "platform/sdl/ttf_font.h"
#include <algorithm>
#include <cstdio>
#include "engine/content/json_file.h"

namespace engine::sdl {

namespace {
constexpr std::size_t kMaxFontBytes = std::size_t(64) << 20;
constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 1024;  // keeps a runaway size from asking for a huge surface
}  // namespace

TtfFont::~TtfFont() {
    if (font_) TTF_CloseFont(font_);
    if (ttf_ready_) TTF_Quit();
}

bool TtfFont::open(const std::string& path, std::string& error) {
    if (!ttf_ready_) {
        if (TTF_Init() != 0) {
            error = std::string("cannot start the font library: ") + TTF_GetError();
            return false;
        }
        ttf_ready_ = true;
    }
    if (font_) TTF_CloseFont(font_);
    font_ = nullptr;
    size_ = 24;
    // Read whole first: FreeType reads a face in many small pieces, and in the browser each
    // read from a file is a call out to the page's script.
    std::string why;
    if (!read_regular_file(path, kMaxFontBytes, data_, why)) {
        error = "cannot open font '" + path + "': " + why;
        return false;
    }
    font_ = TTF_OpenFontRW(SDL_RWFromConstMem(data_.data(), int(data_.size())), 1, size_);
    if (!font_) {
        error = "cannot open font '" + path + "': " + TTF_GetError();
        return false;
    }
#ifdef __EMSCRIPTEN__
    // A phone's screen is dense enough that hinting changes little (its own browser draws text
    // unhinted too), and the font's hinting programs are a large part of drawing the first text
    // on a slow phone. The page's copy of the font leaves them out (web/subset_font.py).
    TTF_SetFontHinting(font_, TTF_HINTING_NONE);
#endif
    return true;
}

void TtfFont::open_later(std::string path) { pending_ = std::move(path); }

bool TtfFont::open_pending(std::string& error) {
    if (font_) return true;
    if (pending_.empty()) return false;
    const std::string path = std::move(pending_);
    pending_.clear();
    return open(path, error);
}

SDL_Surface* TtfFont::render_white(std::string_view utf8, int pixel_size) {
    if (utf8.empty()) return nullptr;
    if (!font_ && !pending_.empty()) {
        std::string error;
        if (!open_pending(error)) std::fprintf(stderr, "video: %s; text is not drawn\n", error.c_str());
    }
    if (!font_) return nullptr;
    pixel_size = std::clamp(pixel_size, kMinPixelSize, kMaxPixelSize);
    // Resizing drops the glyph cache, so only do it when the size really changes.
    if (pixel_size != size_) {
        if (TTF_SetFontSize(font_, pixel_size) != 0) return nullptr;
        size_ = pixel_size;
    }
    scratch_.assign(utf8);
    const SDL_Color white{255, 255, 255, 255};
    if (scratch_.find('\n') != std::string::npos)
        return TTF_RenderUTF8_Blended_Wrapped(font_, scratch_.c_str(), white, 0);
    return TTF_RenderUTF8_Blended(font_, scratch_.c_str(), white);
}

}  // namespace engine::sdl
