/*
 * Checks that text pictures saved to a folder come back pixel for pixel, that files not fitting
 * the request are refused, and that a text cache can draw from them while its font stays closed. A
 * test renders or makes up a picture as a BakedTexts::Text, and bake() writes it under the name
 * file_name() derives from text and size. A BakedTexts on that folder then answers surface(),
 * whose result the caller frees. Tests needing real glyphs skip themselves when the default font
 * is not installed.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <SDL.h>
#include "platform/sdl/baked_text.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/ttf_font.h"

namespace engine {
namespace {

using sdl::BakedTexts;

bool have_font() { return std::filesystem::exists(kDefaultFontPath); }

// Null counts as different, even from null, so a lookup that finds nothing cannot pass. Rows are
// compared one at a time over w * 4 bytes because the pitch may include padding; the 4 holds only
// for 32-bit formats.
bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
    if (!a || !b || a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                        size_t(a->w) * 4) != 0)
            return false;
    return true;
}

/// A folder of its own under the test's temporary directory, emptied.
std::string fresh_folder(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("novaline-baked-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void put(const std::string& folder, const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file can be read back
    // at once. Opening it truncates, so a second put() under the same name replaces the first.
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

void bake(const std::string& folder, const BakedTexts::Text& t) {
    put(folder, BakedTexts::file_name(t.text, t.px), BakedTexts::write(t));
}

const BakedTexts::Text kGo{"GO", 20, 3, 2, {0, 10, 20, 30, 40, 255}};

TEST(SdlBakedTexts, DrawAgainExactlyWhatTheFontDrew) {
    if (!have_font()) GTEST_SKIP() << "font not installed: " << kDefaultFontPath;
    const std::string folder = fresh_folder("exact");
    sdl::TtfFont font;
    std::string error;
    ASSERT_TRUE(font.open(kDefaultFontPath, error)) << error;
    const std::pair<const char*, int> texts[] = {{"NOVALINE", 40}, {"loading...", 17}, {"NOVALINE", 23}};
    std::vector<SDL_Surface*> drawn;
    for (auto [text, px] : texts) {
        drawn.push_back(font.render_white(text, px));
        BakedTexts::Text t;
        ASSERT_TRUE(BakedTexts::from_surface(drawn.back(), text, px, t, error)) << error;
        bake(folder, t);
    }
    BakedTexts baked(folder);
    for (size_t i = 0; i < drawn.size(); ++i) {
        SDL_Surface* again = baked.surface(texts[i].first, texts[i].second);
        EXPECT_TRUE(same_pixels(again, drawn[i])) << texts[i].first << " at " << texts[i].second;
        SDL_FreeSurface(again);
    }
    // Only the very text at the very size: nothing is scaled or made up.
    EXPECT_EQ(baked.surface("NOVALINE", 41), nullptr);
    EXPECT_EQ(baked.surface("NOVALIN", 40), nullptr);
    EXPECT_EQ(baked.surface("", 40), nullptr);
    baked.clear();
    EXPECT_EQ(baked.surface("NOVALINE", 40), nullptr);
    for (SDL_Surface* s : drawn) SDL_FreeSurface(s);
}

TEST(SdlBakedTexts, OnlyPlainWhitePicturesAreBaked) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    static_cast<Uint32*>(s->pixels)[0] = 0x80FFFFFF;
    static_cast<Uint32*>(s->pixels)[1] = 0x00FF0000;  // coverage alone could not draw this red again
    BakedTexts::Text t;
    std::string error;
    EXPECT_FALSE(BakedTexts::from_surface(s, "x", 10, t, error));
    EXPECT_FALSE(error.empty());
    SDL_FreeSurface(s);
}

TEST(SdlBakedTexts, MalformedOrMismatchedFilesAreNotDrawn) {
    const std::string good = BakedTexts::write(kGo);
    // Takes the string by value, so each case damages its own copy of good. Fields are two bytes,
    // low byte first: 21 becomes 0x15 0x00.
    auto poke16 = [](std::string s, size_t at, unsigned v) {
        s[at] = char(v & 0xFF);
        s[at + 1] = char(v >> 8);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"another kind of file", "PNG!" + good.substr(4)},
        {"cut inside the header", good.substr(0, 7)},
        {"cut inside the plane", good.substr(0, good.size() - 1)},
        {"longer than its sizes", good + "x"},
        {"text running past the end", poke16(good, 10, 0xFFFF)},
        {"plane larger than the file", poke16(good, 6, 0xFFFF)},
        {"no pixels", poke16(good, 8, 0)},
        {"no pixel size", poke16(good, 4, 0)},
        {"another size under this name", poke16(good, 4, 21)},
        {"another text under this name", BakedTexts::write({"NO", 20, 3, 2, kGo.alpha})},
    };
    const std::string folder = fresh_folder("malformed");
    bake(folder, kGo);
    BakedTexts baked(folder);
    SDL_Surface* go = baked.surface("GO", 20);
    ASSERT_NE(go, nullptr);
    // Row 1, column 2 is alpha index 1 * 3 + 2 = 5, the 255 in kGo. The pitch is in bytes, hence
    // the division by 4.
    EXPECT_EQ(static_cast<Uint32*>(go->pixels)[go->pitch / 4 + 2], 0xFFFFFFFFu);  // full coverage, white
    EXPECT_EQ(static_cast<Uint32*>(go->pixels)[0], 0x00FFFFFFu);
    SDL_FreeSurface(go);
    for (const Case& c : cases) {
        put(folder, BakedTexts::file_name("GO", 20), c.bytes);
        // The same object drew this name a moment ago, so a lookup has to go by the file as it is
        // now, not by the earlier good one.
        EXPECT_EQ(baked.surface("GO", 20), nullptr) << c.what;
        BakedTexts::Text t;
        std::string error;
        // The last two cases are well formed and may parse; it is surface() that knows which text
        // and size were asked for. A message is therefore required only where parse() fails.
        if (!BakedTexts::parse(c.bytes, t, error)) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
}

TEST(SdlTextCache, BakedTextsDrawWithoutOpeningTheFont) {
    if (!have_font()) GTEST_SKIP() << "font not installed: " << kDefaultFontPath;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        const std::string folder = fresh_folder("cache");
        bake(folder, kGo);
        sdl::TtfFont font;
        font.open_later(kDefaultFontPath);
        // The cache holds textures of this renderer, so the block ends its life before the
        // renderer is destroyed. With room for 8 entries, the three made here never push out the
        // one go points to.
        sdl::TextCache cache(renderer, font, 8);
        cache.use_baked(BakedTexts(folder));

        const auto* go = cache.get("GO", 20);
        ASSERT_NE(go, nullptr);
        // 3 by 2 is kGo's invented size, far smaller than real 20 px letters, so it can only have
        // come from the bake.
        EXPECT_EQ(go->w, 3);
        EXPECT_EQ(go->h, 2);
        EXPECT_FALSE(font.is_open());
        // Anything not baked opens the font there and then.
        const auto* other = cache.get("GO", 21);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(font.is_open());
        EXPECT_GT(other->h, 2);
        // Once open, the font draws; what was taken from the bake stays as it was.
        cache.drop_baked();
        EXPECT_EQ(cache.get("GO", 20), go);
        EXPECT_NE(cache.get("READY", 20), nullptr);
    }
    {
        // A font that cannot be opened later draws nothing and does not try again.
        sdl::TtfFont font;
        font.open_later("/nonexistent/novaline/font.ttf");
        sdl::TextCache cache(renderer, font, 8);
        EXPECT_EQ(cache.get("GO", 20), nullptr);
        std::string error;
        EXPECT_FALSE(font.open_pending(error));
        EXPECT_TRUE(error.empty());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

}  // namespace
}  // namespace engine
