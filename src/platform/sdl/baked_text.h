#pragma once
#include <string>
#include <string_view>
#include <vector>
#include <SDL.h>

namespace engine::sdl {

/// Strings drawn ahead of time by the font library, exactly as it would draw them now: white,
/// coverage in alpha, one file per text and pixel size in a folder. The page's boot screen
/// draws its texts from these, so its first frame needs no font at all; everything else, and
/// any text or size not found here, is drawn by the font.
///
/// A file is named by its pixel size and a hash of its text (file_name()) and holds "NVBT",
/// the 16-bit pixel size, width, height and text length, the text itself, then the coverage
/// plane, a byte a pixel row by row. Little-endian.
class BakedTexts {
public:
    struct Text {
        std::string text;
        int px = 0;
        int w = 0, h = 0;
        std::vector<Uint8> alpha;  ///< w * h coverage bytes, row by row
    };

    /// Where `text` at `px` is kept within the folder.
    static std::string file_name(std::string_view text, int px);
    /// A file's bytes.
    static std::string write(const Text& text);
    /// A file's bytes read back, every size checked against them; false with the reason when
    /// they are not such a file.
    static bool parse(const std::string& bytes, Text& out, std::string& error);
    /// A font library surface as a baked text; false with the reason when its colour is not
    /// plain white throughout (it could not be drawn again from coverage alone).
    static bool from_surface(SDL_Surface* surface, std::string_view text, int px, Text& out, std::string& error);

    BakedTexts() = default;
    explicit BakedTexts(std::string folder) : folder_(std::move(folder)) {}
    /// A new ARGB8888 surface of `text` at `px` as the font library draws it, or null when it
    /// was not baked (or its file is not a sound one, which is said on the error stream). The
    /// caller frees it.
    SDL_Surface* surface(std::string_view text, int px) const;
    /// No more lookups: the font draws from now on.
    void clear() { folder_.clear(); }

private:
    std::string folder_;
};

}  // namespace engine::sdl
