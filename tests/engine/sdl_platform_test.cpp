#include <gtest/gtest.h>
#include <filesystem>
#include <SDL.h>
#include "platform/sdl/letterbox.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/ttf_font.h"

namespace engine {
namespace {

bool have_font() { return std::filesystem::exists(kDefaultFontPath); }

TEST(Letterbox, FitsFieldIntoAnyOutputShape) {
    struct Case {
        const char* what;
        int w, h;
        float scale, off_x, off_y;
    };
    const Case cases[] = {
        {"exact 9:16", 540, 960, 1.0f, 0, 0},
        {"exact 9:16 at double density", 1080, 1920, 2.0f, 0, 0},
        {"taller than 9:16: bars above and below", 540, 1200, 1.0f, 0, 120},
        {"wider than 9:16: bars left and right", 1920, 1080, 1.125f, 656, 0},
        {"square", 800, 800, 800.0f / 960.0f, 175, 0},
        {"tiny", 9, 16, 1.0f / 60.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Letterbox lb = Letterbox::compute(c.w, c.h);
        EXPECT_FLOAT_EQ(lb.scale, c.scale);
        EXPECT_FLOAT_EQ(lb.off_x, c.off_x);
        EXPECT_FLOAT_EQ(lb.off_y, c.off_y);
        // The field never leaves the output and touches it on at least one axis.
        EXPECT_LE(lb.off_x + lb.field_width(), c.w + 0.5f);
        EXPECT_LE(lb.off_y + lb.field_height(), c.h + 0.5f);
        EXPECT_TRUE(std::abs(lb.field_width() - c.w) < 1 || std::abs(lb.field_height() - c.h) < 1);
    }
}

TEST(Letterbox, PortraitScreensUpTo20By9AreFilledEdgeToEdge) {
    struct Case {
        const char* what;
        int w, h;
        float screen_h, off_x, off_y;
    };
    const Case cases[] = {
        {"16:9 keeps the reference height", 1080, 1920, 960, 0, 0},
        {"a 390x844 phone at 3x grows the screen", 1170, 2532, 540.0f * 2532 / 1170, 0, 0},
        {"20:9 is the tallest filled", 1080, 2400, 1200, 0, 0},
        {"21:9 keeps 20:9 with bars above and below", 1080, 2520, 1200, 0, 60},
        {"a landscape window keeps the field with bars at the sides", 1920, 1080, 960, 656, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float sh = screen_height_for(c.w, c.h);
        EXPECT_FLOAT_EQ(sh, c.screen_h);
        Letterbox lb = Letterbox::compute(c.w, c.h, sh);
        EXPECT_FLOAT_EQ(lb.off_x, c.off_x);
        EXPECT_FLOAT_EQ(lb.off_y, c.off_y);
        EXPECT_LE(lb.off_y + lb.field_height(), c.h + 0.5f);
    }
    EXPECT_FLOAT_EQ(screen_height_for(0, 0), kLogicalHeight) << "a minimised window";
}

TEST(Letterbox, OddBarWidthStaysOnWholePixels) {
    Letterbox lb = Letterbox::compute(541, 960);
    EXPECT_FLOAT_EQ(lb.scale, 1.0f);
    EXPECT_EQ(lb.off_x, std::round(lb.off_x));
    EXPECT_NEAR(lb.off_x, 0.5f, 0.5f);
}

TEST(Letterbox, EmptyOutputIsHarmless) {
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 960}, std::pair{540, -1}}) {
        Letterbox lb = Letterbox::compute(w, h);
        Vec2 p = lb.to_logical({10, 20});
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST(Letterbox, LogicalToOutputAndBack) {
    const Vec2 points[] = {{0, 0}, {540, 960}, {270, 480}, {13.25f, 901.5f}, {-20, 1000}};
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1920, 1080}, std::pair{1000, 3000}, std::pair{777, 555}}) {
        Letterbox lb = Letterbox::compute(w, h);
        for (Vec2 p : points) {
            Vec2 back = lb.to_logical(lb.to_output(p));
            EXPECT_NEAR(back.x, p.x, 1e-3f);
            EXPECT_NEAR(back.y, p.y, 1e-3f);
        }
        // The field's corners land on the field's output rectangle.
        Vec2 tl = lb.to_output({0, 0}), br = lb.to_output({kLogicalWidth, kLogicalHeight});
        EXPECT_FLOAT_EQ(tl.x, lb.off_x);
        EXPECT_FLOAT_EQ(tl.y, lb.off_y);
        EXPECT_NEAR(br.x - tl.x, lb.field_width(), 1e-3f);
        EXPECT_NEAR(br.y - tl.y, lb.field_height(), 1e-3f);
    }
}

TEST(Letterbox, HiDpiWindowPointsMapThroughOutputPixels) {
    // A 450x800 point window backed by 900x1600 pixels: a click at the window centre is the
    // field centre, and a click at the window's bottom-right is the field's bottom-right.
    const int win_w = 450, win_h = 800, out_w = 900, out_h = 1600;
    Letterbox lb = Letterbox::compute(out_w, out_h);
    EXPECT_FLOAT_EQ(lb.scale, 900.0f / 540.0f);
    Vec2 centre = lb.to_logical(window_to_output({225, 400}, win_w, win_h, out_w, out_h));
    EXPECT_NEAR(centre.x, 270, 1e-3f);
    EXPECT_NEAR(centre.y, 480, 1e-3f);
    Vec2 corner = lb.to_logical(window_to_output({450, 800}, win_w, win_h, out_w, out_h));
    EXPECT_NEAR(corner.x, 540, 1e-3f);
    EXPECT_NEAR(corner.y, 960, 1e-3f);

    // Same on a wide HiDPI window with bars: the left bar's edge is field x = 0.
    Letterbox wide = Letterbox::compute(3840, 2160);
    Vec2 edge = wide.to_logical(window_to_output({wide.off_x / 2, 0}, 1920, 1080, 3840, 2160));
    EXPECT_NEAR(edge.x, 0, 1e-3f);
    EXPECT_NEAR(edge.y, 0, 1e-3f);
    // Without a known window size the points are taken as pixels.
    EXPECT_EQ(window_to_output({3, 4}, 0, 0, 100, 100), (Vec2{3, 4}));
}

TEST(SdlTextRasterizer, RendersWhiteGlyphsWithCoverageInAlpha) {
    if (!have_font()) GTEST_SKIP() << "font not installed: " << kDefaultFontPath;
    auto text = SdlTextRasterizer::create();
    ASSERT_NE(text, nullptr);
    Image img = text->render("Score 120", 32);
    ASSERT_FALSE(img.empty());
    ASSERT_EQ(img.rgba.size(), size_t(img.width) * img.height * 4);
    EXPECT_GT(img.width, img.height);  // a line of nine characters is wider than tall
    size_t inked = 0, solid = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        uint8_t a = img.rgba[i + 3];
        if (a == 0) continue;
        ++inked;
        if (a == 255) ++solid;
        EXPECT_EQ(img.rgba[i], 255);
        EXPECT_EQ(img.rgba[i + 1], 255);
        EXPECT_EQ(img.rgba[i + 2], 255);
    }
    EXPECT_GT(inked, 50u);
    EXPECT_GT(solid, 10u);  // glyph cores are fully covered, not just anti-aliased edges

    // Twice the size is about twice as tall.
    Image big = text->render("Score 120", 64);
    EXPECT_NEAR(double(big.height) / img.height, 2.0, 0.25);
    // Nothing to draw gives an empty image, not an error.
    EXPECT_TRUE(text->render("", 32).empty());
}

TEST(SdlTextRasterizer, MissingFontGivesNull) {
    std::string error;
    auto text = SdlTextRasterizer::create("/nonexistent/novaline/font.ttf", &error);
    EXPECT_EQ(text, nullptr);
    EXPECT_NE(error.find("/nonexistent/novaline/font.ttf"), std::string::npos) << error;
}

TEST(SdlTextCache, SteadyFramesReuseTexturesAndOldestAreDropped) {
    if (!have_font()) GTEST_SKIP() << "font not installed: " << kDefaultFontPath;
    // A software renderer drawing into a plain surface: no window, no video subsystem.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        sdl::TtfFont font;
        std::string error;
        ASSERT_TRUE(font.open(kDefaultFontPath, error)) << error;
        sdl::TextCache cache(renderer, font, 2);

        const auto* a = cache.get("GO", 20);
        ASSERT_NE(a, nullptr);
        SDL_Texture* a_tex = a->texture;
        // The same string at the same size is the same texture; another size is another one.
        std::string same = "GO";  // a different buffer with equal text
        EXPECT_EQ(cache.get(same, 20)->texture, a_tex);
        const auto* a40 = cache.get("GO", 40);
        ASSERT_NE(a40, nullptr);
        EXPECT_NE(a40->texture, a_tex);
        EXPECT_GT(a40->h, a->h);
        EXPECT_EQ(cache.get("", 20), nullptr);

        // Touch "GO"@20 so "GO"@40 is now the oldest, then overflow the two slots.
        EXPECT_EQ(cache.get("GO", 20)->texture, a_tex);
        ASSERT_NE(cache.get("READY", 20), nullptr);
        EXPECT_EQ(cache.get("GO", 20)->texture, a_tex);  // kept
        const auto* again40 = cache.get("GO", 40);       // was dropped, made again
        ASSERT_NE(again40, nullptr);
        EXPECT_EQ(again40->text, "GO");
        EXPECT_EQ(again40->px, 40);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace engine
