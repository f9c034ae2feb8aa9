/*
 * Turns text into a plain RGBA image: the font draws a surface, which is converted to a known byte
 * order, copied into the image and freed.
 */
#include "platform/sdl/sdl_text.h"
#include <cstring>
#include "platform/sdl/ttf_font.h"

namespace engine {

SdlTextRasterizer::SdlTextRasterizer() : font_(std::make_unique<sdl::TtfFont>()) {}
// Defined here because the header only forward-declares TtfFont, and unique_ptr needs the full
// type to delete it.
SdlTextRasterizer::~SdlTextRasterizer() = default;

std::unique_ptr<SdlTextRasterizer> SdlTextRasterizer::create(const std::string& font_path, std::string* error) {
    // make_unique cannot reach the private constructor.
    std::unique_ptr<SdlTextRasterizer> r(new SdlTextRasterizer());
    std::string why;
    if (!r->font_->open(font_path, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return r;
}

Image SdlTextRasterizer::render(std::string_view utf8, int pixel_size) {
    Image img;
    SDL_Surface* glyphs = font_->render_white(utf8, pixel_size);
    if (!glyphs) return img;
    // Normalise whatever the font library produced to byte-order RGBA.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(glyphs);
    if (!rgba) return img;
    img.width = rgba->w;
    img.height = rgba->h;
    img.rgba.resize(size_t(img.width) * img.height * 4);
    SDL_LockSurface(rgba);
    // Copied row by row, since a surface's pitch may exceed its pixels: 3 pixels fill 12 bytes,
    // yet rows may start 16 apart.
    for (int y = 0; y < img.height; ++y)
        std::memcpy(&img.rgba[size_t(y) * img.width * 4], static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                    size_t(img.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return img;
}

}  // namespace engine
