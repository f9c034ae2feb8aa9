#include <gtest/gtest.h>
#include <png.h>
#include <filesystem>
#include <memory>
#include <string>
#include "platform/headless/headless_platform.h"

using namespace engine;

namespace {

/// A 4x2 opaque image: left half red, right half green.
Art red_green() {
    Art a;
    a.name = "rg";
    a.image.width = 4;
    a.image.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            bool right = x >= 2;
            a.image.rgba.insert(a.image.rgba.end(), {uint8_t(right ? 0 : 255), uint8_t(right ? 255 : 0), 0, 255});
        }
    return a;
}

/// Single-pixel checkerboard: averages to mid grey when shrunk.
Art checker(int n) {
    Art a;
    a.name = "checker";
    a.image.width = a.image.height = n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t v = (x + y) % 2 ? 255 : 0;
            a.image.rgba.insert(a.image.rgba.end(), {v, v, v, 255});
        }
    return a;
}

struct Rgba8 { int r, g, b, a; };

Rgba8 pixel(const HeadlessPlatform& p, int x, int y) {
    const uint8_t* q = &p.frame().rgba[(size_t(y) * p.frame().width + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

DrawCmd sprite(ArtId art, Vec2 c, Vec2 size, float angle = 0, Color color = {}) {
    DrawCmd d;
    d.kind = DrawCmd::Kind::Sprite;
    d.art = art;
    d.center = c;
    d.size = size;
    d.angle = angle;
    d.color = color;
    return d;
}

DrawList black(std::initializer_list<DrawCmd> cmds) {
    DrawList l;
    l.clear = {0, 0, 0, 1};
    l.cmds = cmds;
    return l;
}

/// Renders every string as a solid white block, 10 px per byte wide and `px` tall.
class BlockText : public TextRasterizer {
public:
    int calls = 0;
    Image render(std::string_view s, int px) override {
        ++calls;
        Image img;
        img.width = int(s.size()) * 10;
        img.height = px;
        img.rgba.assign(size_t(img.width) * img.height * 4, 255);
        return img;
    }
};

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        rg = lib.add(red_green());
        chk = lib.add(checker(256));
        p.load_art(lib);
    }
    ArtLibrary lib;
    ArtId rg = 0, chk = 0;
    HeadlessPlatform p;
};

}  // namespace

TEST_F(Headless, FrameIsTheLogicalScreenTimesScale) {
    EXPECT_EQ(p.frame().width, 540);
    EXPECT_EQ(p.frame().height, 960);
    EXPECT_TRUE(p.headless());
    HeadlessPlatform big(nullptr, 2);
    big.load_art(lib);
    big.present(black({sprite(rg, {100, 100}, {40, 20})}));
    EXPECT_EQ(big.frame().width, 1080);
    EXPECT_EQ(big.frame().height, 1920);
    // Logical (90, 100) is in the red half; at scale 2 that is pixel (180, 200).
    EXPECT_EQ(pixel(big, 180, 200).r, 255);
    EXPECT_EQ(pixel(big, 220, 200).g, 255);
}

TEST_F(Headless, SpritesScaleMirrorAndTurnCounterClockwise) {
    struct Case { const char* what; Vec2 size; float angle; Vec2 red_at, green_at; };
    const Case cases[] = {
        {"plain", {40, 20}, 0, {90, 100}, {110, 100}},
        {"mirrored", {-40, 20}, 0, {110, 100}, {90, 100}},
        {"turned 90", {40, 20}, 90, {100, 110}, {100, 90}},  // image +x points up the screen
        {"turned -90", {40, 20}, -90, {100, 90}, {100, 110}},
        {"turned 180", {40, 20}, 180, {110, 100}, {90, 100}},
    };
    for (const Case& c : cases) {
        p.present(black({sprite(rg, {100, 100}, c.size, c.angle)}));
        Rgba8 r = pixel(p, int(c.red_at.x), int(c.red_at.y)), g = pixel(p, int(c.green_at.x), int(c.green_at.y));
        EXPECT_EQ(r.r, 255) << c.what;
        EXPECT_EQ(r.g, 0) << c.what;
        EXPECT_EQ(g.g, 255) << c.what;
        EXPECT_EQ(g.r, 0) << c.what;
        EXPECT_EQ(pixel(p, 100, 135).r + pixel(p, 100, 135).g, 0) << c.what << ": drew outside the quad";
    }
}

TEST_F(Headless, DrawingPastTheFrameEdgesIsClipped) {
    DrawCmd text;
    text.kind = DrawCmd::Kind::Text;
    text.text = "far off to the left";
    text.center = {-5, 955};
    text.align = 1;
    DrawCmd rect;
    rect.kind = DrawCmd::Kind::Rect;
    rect.center = {540, 0};
    rect.size = {30, 30};
    rect.angle = 30;
    rect.color = {0, 0, 1, 1};
    // Half off each corner, far away, huge and turned, and zero-sized: only the visible parts show.
    p.present(black({sprite(rg, {0, 0}, {40, 20}), sprite(rg, {540, 960}, {40, 20}, 0, {1, 1, 1, 1}),
                     sprite(rg, {-500, 300}, {40, 20}), sprite(rg, {270, 480}, {4000, 3000}, 33, {1, 1, 1, 0.01f}),
                     sprite(rg, {100, 100}, {0, 20}), text, rect}));
    EXPECT_GE(pixel(p, 5, 3).g, 250);      // the right (green) half of the top-left sprite
    EXPECT_GE(pixel(p, 530, 957).r, 250);  // the left (red) half of the bottom-right one
    EXPECT_GT(pixel(p, 538, 2).b, 200);    // the turned rect in the top-right corner
    EXPECT_LE(pixel(p, 300, 300).r + pixel(p, 300, 300).g, 6);  // only the faint huge sprite here
}

TEST_F(Headless, TintOpacityAndHitFlash) {
    // Half opacity over black halves the colour.
    p.present(black({sprite(rg, {100, 100}, {40, 20}, 0, {1, 1, 1, 0.5f})}));
    EXPECT_NEAR(pixel(p, 90, 100).r, 128, 2);
    // A tint multiplies: red times (0.5, 1, 1) is dark red.
    p.present(black({sprite(rg, {100, 100}, {40, 20}, 0, {0.5f, 1, 1, 1})}));
    EXPECT_NEAR(pixel(p, 90, 100).r, 128, 2);
    EXPECT_EQ(pixel(p, 90, 100).g, 0);
    // Alpha above 1 pushes toward white: at full strength 85% of the way.
    p.present(black({sprite(rg, {100, 100}, {40, 20}, 0, {1, 1, 1, 10})}));
    Rgba8 f = pixel(p, 90, 100);
    EXPECT_EQ(f.r, 255);
    EXPECT_NEAR(f.g, 217, 2);
    EXPECT_NEAR(f.b, 217, 2);
    // A weaker flash is weaker, and the flash keeps the sprite's outline.
    p.present(black({sprite(rg, {100, 100}, {40, 20}, 0, {1, 1, 1, 2.8f})}));
    EXPECT_NEAR(pixel(p, 90, 100).g, 43, 3);
    EXPECT_EQ(pixel(p, 100, 130).g, 0);
}

TEST_F(Headless, ShrunkSpritesAverageInsteadOfAliasing) {
    p.present(black({sprite(chk, {100, 100}, {32, 32})}));
    for (int x = 90; x < 110; x += 3) EXPECT_NEAR(pixel(p, x, 100).r, 128, 12) << x;
}

TEST_F(Headless, RectsBlendOverEarlierCommands) {
    DrawCmd r;
    r.kind = DrawCmd::Kind::Rect;
    r.center = {100.5f, 100};
    r.size = {20, 10};
    r.color = {0, 0, 1, 0.5f};
    p.present(black({sprite(rg, {100, 100}, {40, 20}), r}));
    Rgba8 in = pixel(p, 92, 100);
    EXPECT_NEAR(in.r, 128, 2);  // red underneath, half covered by blue
    EXPECT_NEAR(in.b, 128, 2);
    EXPECT_EQ(pixel(p, 92, 107).b, 0);         // below the rect
    EXPECT_NEAR(pixel(p, 90, 100).b, 64, 2);   // the left edge at x = 90.5 covers half a pixel
    // A turned rect covers its rotated area.
    r.angle = 90;
    p.present(black({r}));
    EXPECT_GT(pixel(p, 100, 108).b, 100);
    EXPECT_EQ(pixel(p, 108, 100).b, 0);
}

TEST(HeadlessText, AlignsAndCachesRenderedText) {
    auto text = std::make_unique<BlockText>();
    BlockText* t = text.get();
    HeadlessPlatform p(std::move(text));
    DrawCmd c;
    c.kind = DrawCmd::Kind::Text;
    c.text = "abcd";  // 40 px wide
    c.text_px = 20;
    c.center = {200, 300};
    c.color = {1, 0, 0, 1};
    struct Case { int8_t align; int left; };
    for (Case k : {Case{-1, 200}, Case{0, 180}, Case{1, 160}}) {
        c.align = k.align;
        p.present(black({c}));
        EXPECT_EQ(pixel(p, k.left, 300).r, 255) << int(k.align);
        EXPECT_EQ(pixel(p, k.left + 39, 300).r, 255) << int(k.align);
        EXPECT_EQ(pixel(p, k.left - 1, 300).r, 0) << int(k.align);
        EXPECT_EQ(pixel(p, k.left + 40, 300).r, 0) << int(k.align);
        EXPECT_EQ(pixel(p, k.left, 300).g, 0);  // tinted red
        EXPECT_EQ(pixel(p, k.left + 5, 289).r, 0);  // 20 px tall, centred on y
        EXPECT_EQ(pixel(p, k.left + 5, 290).r, 255);
    }
    EXPECT_EQ(t->calls, 1);
    c.text_px = 30;
    p.present(black({c}));
    EXPECT_EQ(t->calls, 2);  // a new size is a new image
}

TEST(HeadlessText, WithoutAFontDrawsBlocks) {
    HeadlessPlatform p;
    DrawCmd c;
    c.kind = DrawCmd::Kind::Text;
    c.text = "HI";
    c.text_px = 20;
    c.center = {100, 100};
    c.color = {1, 1, 1, 1};
    p.present(black({c}));
    int lit = 0;
    for (int y = 85; y < 115; ++y)
        for (int x = 80; x < 120; ++x) lit += pixel(p, x, y).r > 0;
    EXPECT_GT(lit, 50);
}

TEST_F(Headless, ScreenshotWritesTheLastFrameAsPng) {
    p.present(black({sprite(rg, {100, 100}, {40, 20})}));
    const std::string path = ::testing::TempDir() + "/headless_shot.png";
    ASSERT_TRUE(p.screenshot(path));
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, path.c_str()));
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr));
    EXPECT_EQ(img.width, 540u);
    EXPECT_EQ(img.height, 960u);
    EXPECT_EQ(buf[(100 * 540 + 90) * 4 + 0], 255);
    EXPECT_EQ(buf[(100 * 540 + 90) * 4 + 3], 255);
    std::filesystem::remove(path);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.screenshot("/nonexistent-dir/x/shot.png"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent-dir/x/shot.png"), std::string::npos);
}

TEST_F(Headless, AudioIsRecordedAndPollAddsNothing) {
    p.audio().load_clip(1, Clip{"boom", {}});
    p.audio().play(7, 1, 0.5f, false);
    EXPECT_EQ(p.recorded_audio().plays_of("boom"), 1u);
    std::vector<InputEvent> ev;
    p.poll(ev);
    EXPECT_TRUE(ev.empty());
}
