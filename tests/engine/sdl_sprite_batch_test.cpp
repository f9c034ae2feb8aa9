// Sprites drawn through the atlas in batches: mirrored, turned, tinted and flashed the way the
// engine's draw list asks, and the atlas gives silhouettes only to the art that can flash. The
// software renderer's drawn-size copies of turned sprites draw the very pixels scaling the
// turned copy at draw time did.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <SDL.h>
#include <SDL_image.h>
#include "platform/sdl/art_atlas.h"
#include "platform/sdl/rotation_cache.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sprite_batch.h"

namespace engine {
namespace {

/// A w x h picture, left half red, right half blue, opaque.
Art halves(int w, int h, bool ui = false) {
    Art a;
    a.name = "halves";
    a.ui = ui;
    a.image.width = w;
    a.image.height = h;
    a.image.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &a.image.rgba[(size_t(y) * w + x) * 4];
            p[0] = x < w / 2 ? 255 : 0;
            p[2] = x < w / 2 ? 0 : 255;
            p[3] = 255;
        }
    return a;
}

TEST(ArtAtlas, SmallArtSharesPagesAndOnlyWorldSpritesGetSilhouettes) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    {
        sdl::ArtAtlas atlas(r);
        std::string error;
        ASSERT_TRUE(atlas.add(1, halves(40, 20), error)) << error;
        ASSERT_TRUE(atlas.add(2, halves(64, 64), error)) << error;
        ASSERT_TRUE(atlas.add(3, halves(100, 30, true), error)) << error;
        ASSERT_TRUE(atlas.add(4, halves(600, 1100), error)) << error;  // a full-screen picture
        ASSERT_TRUE(atlas.add(5, Art{}, error));                       // nothing to upload
        const sdl::AtlasSlot *a = atlas.slot(1), *b = atlas.slot(2), *ui = atlas.slot(3), *big = atlas.slot(4);
        ASSERT_TRUE(a && b && ui && big);
        EXPECT_EQ(atlas.slot(5), nullptr);
        EXPECT_EQ(a->picture, b->picture);
        EXPECT_NE(a->silhouette, nullptr);
        EXPECT_NE(ui->picture, a->picture);
        EXPECT_EQ(ui->silhouette, nullptr);
        EXPECT_EQ(big->silhouette, nullptr);
        // One page shared by pictures 1 and 2, one for the interface picture and one for the
        // full-screen picture.
        EXPECT_EQ(atlas.page_count(), 3u);
        // Neighbours on a page never overlap.
        bool apart = a->u1 <= b->u0 || b->u1 <= a->u0 || a->v1 <= b->v0 || b->v1 <= a->v0;
        EXPECT_TRUE(apart);
        EXPECT_FLOAT_EQ(big->u0, 0);
        EXPECT_FLOAT_EQ(big->v1, 1);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

/// A w x h glow: a disc fading out to its edge, its colour changing across it.
Art glow(int w, int h) {
    Art a;
    a.name = "glow";
    a.image.width = w;
    a.image.height = h;
    a.image.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel centres mapped to -1..1: for w = 30 the first column is at 0.5 / 30 * 2 - 1,
            // about -0.97, and the last at about 0.97. When w and h differ, the disc becomes an
            // ellipse.
            const float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &a.image.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(255 * x / w);
            p[1] = uint8_t(255 * y / h);
            p[2] = 200;
            // Beyond the edge 1 - d is negative and must not reach the unsigned cast. Near the
            // middle of a 30 x 30 glow, at x = y = 15, d is about 0.047 and alpha 242.
            p[3] = d >= 1 ? 0 : uint8_t(255 * (1 - d));
        }
    return a;
}

// Each case draws one sprite twice over the same backdrop, first by scaling the turned copy, then
// by copying a picture already made at its drawn size, and wants identical frames. Fractional
// centres, sprites over the edges, tints and see-through colours are where rounding or blending
// could drift apart.
TEST(RotationCache, DrawnSizeCopiesDrawWhatScalingTheTurnedCopyDrew) {
    // SDL reads this hint when a texture is created, so it has to be set before the atlas and
    // cache make theirs.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // as the window sets it
    constexpr int kSide = 96;
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    std::vector<uint32_t> backdrop(size_t(kSide) * kSide), expected;
    // Neighbouring pixels get very different colours, so a picture off by one pixel or blended
    // differently shows. The mask keeps the unused top byte at 0: pixel 1 becomes 0x3779b1.
    for (size_t i = 0; i < backdrop.size(); ++i) backdrop[i] = uint32_t(i * 2654435761u) & 0xffffff;
    // Reads the surface as one run of pixels, which works because 96 pixels of 4 bytes fill the
    // pitch of 384 with no padding. SDL has to be flushed first.
    auto frame = [&] { return std::vector<uint32_t>((uint32_t*)screen->pixels, (uint32_t*)screen->pixels + backdrop.size()); };
    {
        sdl::ArtAtlas atlas(r);
        sdl::RotationCache cache(r);
        sdl::SpriteBatch batch(r);
        std::string error;
        ASSERT_TRUE(atlas.add(1, glow(30, 30), error)) << error;
        ASSERT_TRUE(atlas.add(2, glow(27, 9), error)) << error;
        struct Case {
            ArtId art;
            int step;
            float px_per_texel;
            Vec2 center;
            SDL_Color color;
        };
        const Case cases[] = {
            {1, 5, 0.75f, {40.3f, 50.7f}, {255, 255, 255, 255}},
            {1, 8, 1.0f, {47.5f, 33.25f}, {255, 255, 255, 255}},   // unscaled
            {1, 37, 1.3f, {3.2f, 60.1f}, {255, 255, 255, 255}},    // partly off the left edge
            {1, 13, 0.75f, {60.5f, -2.25f}, {255, 255, 255, 217}}, // off the top, see-through
            {1, 50, 0.9f, {94.4f, 95.6f}, {200, 120, 255, 255}},   // off the corner, tinted
            {2, 16, 0.75f, {30.6f, 40.2f}, {255, 255, 255, 255}},  // a long one, a quarter turn
            {2, 21, 1.6f, {50.1f, 49.9f}, {255, 255, 255, 255}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "art " << c.art << " step " << c.step << " at " << c.center.x << ","
                                            << c.center.y);
            bool made = false;
            const sdl::AtlasSlot& slot = *atlas.slot(c.art);
            const sdl::RotationCache::Turned* t = cache.get(c.art, slot, false, c.step, made);
            ASSERT_NE(t, nullptr);
            const Vec2 half{t->w * c.px_per_texel * 0.5f, t->h * c.px_per_texel * 0.5f};
            // The turned copy scaled as it is drawn...
            std::copy(backdrop.begin(), backdrop.end(), (uint32_t*)screen->pixels);
            batch.quad(t->texture, c.center, half, 1, 0, t->u0, t->v0, t->u1, t->v1, c.color);
            batch.flush();
            // batch.flush() hands the quad to SDL, which may queue it in turn; the surface is sure
            // to hold the result only after this call.
            SDL_RenderFlush(r);
            expected = frame();
            // Without this, two draws that both left the backdrop untouched would count as equal.
            ASSERT_NE(expected, backdrop);
            // ...and its drawn-size copy, unscaled.
            const SDL_Rect box = sdl::copy_box(c.center, half);
            const sdl::RotationCache::Sized* s = cache.sized(c.art, slot, false, c.step, box.w, box.h, made);
            ASSERT_NE(s, nullptr);
            EXPECT_LE(s->src.w, box.w);
            EXPECT_LE(s->src.h, box.h);
            // Sixteen steps are a quarter turn, so at multiples of 16 the picture fills its box
            // and has no empty corners to trim.
            if (c.step % 16 != 0) {
                EXPECT_LT(s->src.w * s->src.h, box.w * box.h) << "turned corners are cut off";
            }
            std::copy(backdrop.begin(), backdrop.end(), (uint32_t*)screen->pixels);
            // The copy holds only the trimmed part, and dx and dy say where it sits in the box:
            // with box.x 10 and dx 3 it starts at 13.
            batch.copy(s->texture, s->src, box.x + s->dx, box.y + s->dy, c.color);
            SDL_RenderFlush(r);
            EXPECT_TRUE(frame() == expected);
        }
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(screen);
}

// Drawn-size copies fill a few pages at most; once a copy is refused for want of room the
// cache says so, and dropping the copies makes room again.
TEST(RotationCache, AFullSetOfDrawnSizeCopiesSaysSoAndDroppingMakesRoom) {
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    {
        sdl::ArtAtlas atlas(r);
        sdl::RotationCache cache(r);
        std::string error;
        ASSERT_TRUE(atlas.add(1, glow(30, 30), error)) << error;
        const sdl::AtlasSlot& slot = *atlas.slot(1);
        constexpr int kBig = sdl::RotationCache::kMaxSizedSide;
        bool made = false;
        int kept = 0;
        // Each k asks for another height, so no request repeats an earlier one and each needs new
        // room. The limit of 200 ends the loop if the cache never reports being full.
        for (int k = 0; k < 200 && !cache.sized_full(); ++k)
            if (cache.sized(1, slot, false, k % sdl::RotationCache::kSteps, kBig, kBig - k, made)) ++kept;
        ASSERT_TRUE(cache.sized_full()) << "pages never filled";
        EXPECT_GT(kept, 0);
        // The loop's copies were all kBig wide, so this size cannot already be cached and null
        // means refusal.
        EXPECT_EQ(cache.sized(1, slot, false, 3, kBig - 1, kBig - 1, made), nullptr) << "no room for a new size";
        cache.drop_sized();
        EXPECT_FALSE(cache.sized_full());
        EXPECT_NE(cache.sized(1, slot, false, 3, kBig - 1, kBig - 1, made), nullptr) << "room again once dropped";
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(screen);
}

// Draws through the whole platform and reads frames back from its screenshots. SetUp starts SDL
// without audio on the dummy video driver and loads one picture; where the font or SDL video is
// missing the test is skipped and its body does not run.
class SdlDraw : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDefaultFontPath)) GTEST_SKIP() << "font not installed";
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SdlOptions o;
        o.audio = false;
        std::string error;
        platform = SdlPlatform::create(o, error);
        if (!platform) GTEST_SKIP() << "no SDL video: " << error;
        ArtLibrary lib;
        lib.add(halves(40, 20));
        platform->load_art(lib);
    }
    void TearDown() override { platform.reset(); }

    /// Draws one 100x50 sprite at the field's centre and reads the frame back.
    SDL_Surface* draw(Vec2 size, float angle, Color color) {
        DrawList list;
        list.clear = {0, 0, 0, 1};
        DrawCmd c;
        c.art = 1;
        c.center = {270, 480};
        c.size = size;
        c.angle = angle;
        c.color = color;
        list.cmds.push_back(c);
        platform->present(list);
        std::string path = (std::filesystem::temp_directory_path() / "novaline-batch-test.png").string();
        EXPECT_TRUE(platform->screenshot(path));
        SDL_Surface* s = IMG_Load(path.c_str());
        std::filesystem::remove(path);
        if (!s) return nullptr;
        // Fixes the bytes in memory as red, green, blue, alpha whatever format the PNG loaded as,
        // which at() relies on. The caller frees the result.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        return rgba;
    }
    static SDL_Color at(SDL_Surface* s, float fx, float fy) {
        // Field units to screenshot pixels: in a 1080 wide frame x 245 is column 490. That holds
        // while the field fills the frame without bars, and the point has to be inside it, as
        // nothing is clamped.
        int x = int(fx * float(s->w) / 540.0f), y = int(fy * float(s->h) / 960.0f);
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<SdlPlatform> platform;
};

TEST_F(SdlDraw, SpritesAreMirroredTurnedTintedAndFlashed) {
    struct Case {
        const char* what;
        Vec2 size;
        float angle;
        Color color;
        // Unturned, the sprite spans x 220 to 320, so its halves have their middles at 245 and
        // 295. A counter-clockwise quarter turn brings the left, red half to the bottom, and since
        // y grows downwards that is 505, with blue at 455.
        Vec2 red_at, blue_at;  // logical points expected to show each half
        // Asked for in the cases by a fourth colour component of 10, where plain drawing has 1.
        bool flashed;
    };
    const Case cases[] = {
        {"as drawn", {100, 50}, 0, {1, 1, 1, 1}, {245, 480}, {295, 480}, false},
        {"mirrored", {-100, 50}, 0, {1, 1, 1, 1}, {295, 480}, {245, 480}, false},
        {"a quarter turn counter-clockwise", {100, 50}, 90, {1, 1, 1, 1}, {270, 505}, {270, 455}, false},
        {"squashed (not its picture's shape), a quarter turn", {100, 40}, 90, {1, 1, 1, 1}, {270, 505}, {270, 455}, false},
        {"turned and flashed", {100, 50}, 90, {1, 1, 1, 10}, {270, 505}, {270, 455}, true},
        {"hit flash", {100, 50}, 0, {1, 1, 1, 10}, {245, 480}, {295, 480}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* s = draw(c.size, c.angle, c.color);
        ASSERT_NE(s, nullptr) << SDL_GetError();
        SDL_Color red = at(s, c.red_at.x, c.red_at.y), blue = at(s, c.blue_at.x, c.blue_at.y);
        EXPECT_GT(red.r, 200);
        EXPECT_GT(blue.b, 200);
        if (c.flashed) {
            // Pulled most of the way to white, shape kept.
            EXPECT_GT(red.g, 180);
            EXPECT_GT(blue.r, 180);
        } else {
            EXPECT_LT(red.b, 40);
            EXPECT_LT(blue.r, 40);
        }
        // Well above the sprite, whose top is at 430 when turned, so the black clear colour has to
        // show.
        SDL_Color outside = at(s, 270, 300);
        EXPECT_LT(outside.r + outside.g + outside.b, 30);
        SDL_FreeSurface(s);
    }
    // A tint multiplies: half-strength red.
    SDL_Surface* s = draw({100, 50}, 0, {0.5f, 1, 1, 1});
    ASSERT_NE(s, nullptr);
    // Red 255 times 0.5 is 127.5; the margin of 8 leaves room for rounding.
    EXPECT_NEAR(at(s, 245, 480).r, 128, 8);
    SDL_FreeSurface(s);
}

}  // namespace
}  // namespace engine
