/*
 * Draws small JSON art definitions to pixels and compares single pixels, sizes and error texts
 * with values worked out by hand. A definition goes from text through json::parse into
 * rasterize_art, and the helpers then read bytes straight out of the resulting image. Scales are
 * picked so that a sampled pixel lies well inside a shape, well outside it, or at a known point on
 * its edge. Bad definitions take two routes, drawing and checking only, which have to agree on the
 * message. When a content directory is compiled in, the last test puts the game's real art files
 * through the same rasteriser.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include "engine/render/art.h"

using engine::Art;
using engine::Image;
using engine::rasterize_art;
using nlohmann::json;

namespace {

// Pixels are stored row by row from the top, four bytes each in the order red, green, blue, alpha.
// On a 40-pixel-wide image, (30, 30) starts at byte (30 * 40 + 30) * 4 = 4920. The pointer goes
// into the image's own buffer, so the Art must outlive it, and x and y must lie inside the image.
const uint8_t* px(const Image& img, int x, int y) { return &img.rgba[(size_t(y) * img.width + x) * 4]; }
int alpha(const Image& img, int x, int y) { return px(img, x, y)[3]; }

// `ppu` is pixels per unit: a size of [2, 2] at 50 gives a 100x100 image.
Art raster(const std::string& text, float ppu) { return rasterize_art("t", json::parse(text), ppu); }

/// The problem rasterising `text` finds, or checking it without drawing when `check_only`.
std::string error_of(const std::string& text, bool check_only = false) {
    // Only std::runtime_error is turned into text. The library's JSON syntax errors have a
    // different base class, so a typo in a test's own JSON escapes from here and fails the test
    // instead of passing for an art error.
    try {
        if (check_only) engine::check_art("t", json::parse(text));
        else raster(text, 20);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // No expected message starts like this, so a bad definition that is wrongly accepted fails its
    // prefix test.
    return "(no error)";
}

}  // namespace

TEST(Raster, FilledCircleCoversCentreNotCornerWithSoftEdge) {
    // 2x2 units at 50 px/unit: 100x100, radius 40.5 px puts the edge mid-pixel on the centre row.
    Art a = raster(R"({"size": [2, 2], "shapes": [{"circle": [0, 0, 0.81], "fill": "#ff0000"}]})", 50);
    ASSERT_EQ(a.image.width, 100);
    ASSERT_EQ(a.image.height, 100);
    EXPECT_EQ(a.size.x, 2);
    EXPECT_EQ(alpha(a.image, 50, 50), 255);
    EXPECT_EQ(px(a.image, 50, 50)[0], 255);
    EXPECT_EQ(px(a.image, 50, 50)[1], 0);
    EXPECT_EQ(alpha(a.image, 0, 0), 0);
    EXPECT_EQ(alpha(a.image, 99, 99), 0);
    // The centre is at x = 50, so the edge falls at 50 + 40.5 = 90.5, halfway through pixel 90.
    // Coverage is near one half, about 128 of 255, and the bounds leave room for how the smoothing
    // is done. The mirror of column 90 is 99 - 90 = 9.
    int edge = alpha(a.image, 90, 50);
    EXPECT_GT(edge, 90);
    EXPECT_LT(edge, 165);
    // Symmetric on the left.
    EXPECT_NEAR(alpha(a.image, 9, 50), edge, 8);
}

// At 20 px per unit a point lands on column (x + 1) * 20 and row (1 - y) * 20, so the dot at (0.5,
// -0.5) is centred on (30, 30). A rect is given by its centre and full size, so this one spans y
// from 0 to 1, which is rows 0 to 19.
TEST(Raster, OriginIsCentreAndYPointsUp) {
    // A rect over the upper half and a dot right of centre.
    Art a = raster(R"({"size": [2, 2], "shapes": [
        {"rect": [0, 0.5, 2, 1], "fill": "#00ff00"},
        {"circle": [0.5, -0.5, 0.2], "fill": "#0000ff"}]})", 20);
    EXPECT_EQ(alpha(a.image, 20, 5), 255);   // top rows: the rect
    EXPECT_EQ(px(a.image, 20, 5)[1], 255);
    EXPECT_EQ(alpha(a.image, 10, 30), 0);    // lower left: nothing
    EXPECT_EQ(alpha(a.image, 30, 30), 255);  // lower right: the dot
    EXPECT_EQ(px(a.image, 30, 30)[2], 255);
}

TEST(Raster, ShapesFarBeyondTheCanvasAreClipped) {
    Art a = raster(R"({"size": [1, 1], "shapes": [
        {"polygon": [[-5000, -5000], [5000, -5000], [0, 5000]], "fill": "#ffffff"},
        {"line": [[-9000, 0], [9000, 0]], "stroke": "#ff0000", "width": 0.2, "halo": 100}]})", 10);
    EXPECT_EQ(alpha(a.image, 0, 0), 255);
    EXPECT_EQ(px(a.image, 5, 5)[0], 255);  // the red line across the middle
    EXPECT_EQ(px(a.image, 5, 5)[1], 0);
}

// The colour bytes 80, 40 and 80 in hex are 128, 64 and 128. Colour multiplied by alpha would come
// out near 128, 64, 32 here, so the test fails if the final division by alpha is lost.
TEST(Raster, OutputIsStraightAlpha) {
    Art a = raster(R"({"size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "fill": "#ff804080"}]})", 10);
    const uint8_t* p = px(a.image, 5, 5);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[2], 64);
    EXPECT_EQ(p[3], 128);
}

TEST(Raster, PaintsGradientsStrokesGlowsInOrder) {
    Art grad = raster(R"({"size": [1, 2], "shapes": [
        {"rect": [0, 0, 1, 2], "fill": {"top": "#ff0000", "bottom": "#0000ff"}}]})", 20);
    // The image is 40 rows high, so the middle of row 1 is 1.5 / 40, under 4%, of the way down. An
    // even blend leaves red near 245 and blue near 10 there, and row 38 is the mirror case.
    EXPECT_GT(px(grad.image, 10, 1)[0], 240);
    EXPECT_LT(px(grad.image, 10, 1)[2], 15);
    EXPECT_LT(px(grad.image, 10, 38)[0], 15);
    EXPECT_GT(px(grad.image, 10, 38)[2], 240);

    // A stroke-only square is hollow; a later shape paints over an earlier one.
    Art ring = raster(R"({"size": [2, 2], "shapes": [
        {"polygon": [[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 0.5]], "stroke": "#ffffff", "width": 0.2},
        {"circle": [0.5, 0.5, 0.1], "fill": "#ff0000"}]})", 20);
    EXPECT_EQ(alpha(ring.image, 20, 20), 0);
    // The left side is at column 10 and the stroke is 4 pixels wide, covering columns 8 to 11, so
    // this pixel is fully painted.
    EXPECT_EQ(alpha(ring.image, 10, 20), 255);  // on the left edge
    EXPECT_EQ(px(ring.image, 10, 20)[1], 255);
    EXPECT_EQ(px(ring.image, 30, 10)[0], 255);  // top-right corner: the red dot on top
    EXPECT_EQ(px(ring.image, 30, 10)[1], 0);

    // A glow fades from its alpha at the centre to nothing at its radius.
    Art glow = raster(R"({"size": [2, 2], "shapes": [{"glow": [0, 0, 1], "color": "#ffffff", "alpha": 0.8}]})", 50);
    // 0.8 * 255 = 204. The radius is 50 pixels, so column 75 is halfway out, column 95 is close to
    // the rim, and the corner, about 70 pixels away, is beyond it.
    EXPECT_NEAR(alpha(glow.image, 50, 50), 204, 6);
    int mid = alpha(glow.image, 75, 50), far = alpha(glow.image, 95, 50);
    EXPECT_LT(mid, 204);
    EXPECT_GT(mid, far);
    EXPECT_EQ(alpha(glow.image, 0, 0), 0);
}

TEST(Raster, ImageSizeFollowsScaleAndIsCapped) {
    Art ui = raster(R"({"size": [100, 40], "space": "ui", "shapes": []})", 2);
    EXPECT_EQ(ui.image.width, 200);
    EXPECT_EQ(ui.image.height, 80);
    EXPECT_EQ(ui.size.x, 100);  // drawn size stays in canvas pixels
    EXPECT_EQ(ui.size.y, 40);

    // Uncapped, this would be 10000x5000 pixels. The longer side is held to 2048 and the other
    // follows in proportion, 2048 * 5 / 10 = 1024, while the size in units stays as written.
    Art big = raster(R"({"size": [10, 5], "shapes": [{"circle": [0, 0, 2], "fill": "#ffffff"}]})", 1000);
    EXPECT_EQ(big.image.width, 2048);
    EXPECT_EQ(big.image.height, 1024);
    EXPECT_EQ(big.size.x, 10);
    EXPECT_EQ(alpha(big.image, 1024, 512), 255);
}

TEST(Raster, BadInputNamesThePathInsideTheArt) {
    // `starts` is only the beginning of the message, so some cases pin just the path and others
    // the wording too. Indices count from 0: shapes/0/polygon/2/1 is the y of the third point. The
    // "blob" case also has a colour that is too short, which pins that unknown keys are reported
    // first.
    struct Case { const char* def; const char* starts; };
    const Case cases[] = {
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, 1], "fill": "#12345"}]})",
         "shapes/0/fill: expected a colour like \"#rrggbb\" or \"#rrggbbaa\""},
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, 1], "fill": "red"}]})", "shapes/0/fill: expected a colour"},
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, 1], "fill": "#ff0000"}, {"blob": [0, 0], "fill": "#fff"}]})",
         "shapes/1: unknown key \"blob\""},
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, 1], "fil": "#ffffff"}]})", "shapes/0: unknown key \"fil\""},
        {R"({"size": [1, 1], "shapes": [{"circle": "big", "fill": "#ffffff"}]})", "shapes/0/circle: expected [x, y, r]"},
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, -1], "fill": "#ffffff"}]})", "shapes/0/circle/2"},
        {R"({"size": [1, 1], "shapes": [{"polygon": [[0, 0], [1, 0], [1, "x"]], "fill": "#ffffff"}]})",
         "shapes/0/polygon/2/1: expected a number"},
        {R"({"size": [1, 1], "shapes": [{"polygon": [[0, 0], [1, 0]], "fill": "#ffffff"}]})", "shapes/0/polygon"},
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, 1], "ellipse": [0, 0, 1, 1], "fill": "#ffffff"}]})", "shapes/0"},
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, 1], "stroke": "#ffffff"}]})", "shapes/0: a stroke needs"},
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, 1]}]})", "shapes/0: expected a \"fill\" or a \"stroke\""},
        {R"({"size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "fill": {"top": "#ffffff"}}]})", "shapes/0/fill"},
        {R"({"size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "fill": {"inner": "#fff", "outer": "#000000"}}]})",
         "shapes/0/fill/inner"},
        {R"({"size": [1, 1], "shapes": [{"rect": [0, 0, 1, 1], "fill": "#ffffff", "halo": "wide"}]})", "shapes/0/halo"},
        {R"({"size": [1, 1], "shapes": [{"star": [0, 0, 1, 0.5, 4.5], "fill": "#ffffff"}]})", "shapes/0/star"},
        {R"({"size": [1, 1], "shapes": [{"star": [0, 0, 1, 0.5, 1e9], "fill": "#ffffff"}]})", "shapes/0/star"},
        {R"({"size": [1, 1], "shapes": [{"circle": [1e9, 0, 1], "fill": "#ffffff"}]})", "shapes/0/circle/0"},
        {R"({"size": [1, 1], "shapes": [{"glow": [0, 0, 1]}]})", "shapes/0: a glow needs a \"color\""},
        {R"({"size": [1, 1], "shapes": [{"line": [[0, 0], [1, 1]], "fill": "#ffffff"}]})", "shapes/0/fill"},
        {R"({"size": [1, 1], "shapes": [{"circle": [0, 0, 1], "fill": "#ffffff"}, 7]})", "shapes/1: expected a shape"},
        {R"({"size": [0, 1], "shapes": []})", "size:"},
        {R"({"shapes": []})", "size:"},
        {R"({"size": [1, 1], "shapes": {}})", "shapes:"},
        {R"({"size": [1, 1], "space": "screen", "shapes": []})", "space:"},
        {R"({"size": [1, 1], "shapes": [], "colour": 1})", "unknown key \"colour\""},
    };
    for (const Case& c : cases) {
        std::string msg = error_of(c.def);
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(msg.rfind(c.starts, 0), 0u) << c.def << "\n  gave: " << msg;
        // Loading sizes only checks without drawing, and must find the very same problem.
        EXPECT_EQ(error_of(c.def, true), msg) << c.def;
    }
    // A successful check still gives the drawn size, but leaves the image empty.
    Art sized = engine::check_art("t", json::parse(R"({"size": [3, 2], "space": "ui", "shapes": [{"circle": [0, 0, 1], "fill": "#ffffff"}]})"));
    EXPECT_EQ(sized.size.x, 3);
    EXPECT_EQ(sized.size.y, 2);
    EXPECT_TRUE(sized.image.empty());
    // Notes are allowed anywhere as keys starting with an underscore.
    EXPECT_NO_THROW(raster(R"({"_about": "x", "size": [1, 1], "shapes": [{"_part": "hull", "circle": [0, 0, 1], "fill": "#fff000"}]})", 4));
}

#ifdef NOVALINE_CONTENT_DIR
// Every piece of art the game asks for exists, rasterises, shows something, and (for sprites
// that float over the game) fades out before its border instead of being cut off by it.
TEST(Raster, GameArtIsCompleteAndFitsItsCanvas) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(NOVALINE_CONTENT_DIR) / "art";
    // Names are file names without ".json". A file not listed here is still drawn and tested
    // below; the list only catches art that is absent.
    std::set<std::string> wanted = {
        "flame", "muzzle_flash", "hit_spark", "explosion", "explosion_big", "ebullet_small", "ebullet_big",
        "laser_beam", "rocket_player", "rocket_enemy", "star_spread", "enemy_diver", "pickup_gun", "pickup_star",
        "pickup_rocket", "pickup_life", "pickup_glow", "drag_handle", "background", "background_b", "background_c",
        "background_menu", "logo",
        "button", "button_small", "button_square", "panel", "icon_sound_on", "icon_sound_off", "icon_pause",
        "icon_lock", "icon_gem", "marker_select", "ship_tile", "level_tile", "bar_back", "bar_fill"};
    for (int i = 1; i <= 5; ++i) {
        wanted.insert("ship" + std::to_string(i));
        wanted.insert("ship" + std::to_string(i) + "_bank");
        wanted.insert("pbullet_" + std::to_string(i));
    }
    for (int i = 1; i <= 7; ++i) wanted.insert("enemy_" + std::to_string(i));
    // Art meant to reach its edges: full-screen pictures, beams and bars that are stretched.
    const std::set<std::string> edge_to_edge = {"background", "background_b", "background_c", "background_menu",
                                                "laser_beam", "bar_back", "bar_fill"};

    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        std::ifstream in(entry.path());
        json def = json::parse(in);
        // A definition without "space" counts as world art. UI art is drawn at one pixel per
        // canvas pixel, world art at 40 per unit.
        bool ui = def.value("space", "world") == "ui";
        Art a;
        // A failure here ends the whole test, since there would be no image to scan, so later
        // files and missing names go unreported until it is mended.
        ASSERT_NO_THROW(a = rasterize_art(name, def, ui ? 1.0f : 40.0f)) << name;
        found.insert(name);
        // Both start at 0, so fully transparent art fails the visibility test below.
        int max_a = 0, border_a = 0;
        for (int y = 0; y < a.image.height; ++y)
            for (int x = 0; x < a.image.width; ++x) {
                int v = alpha(a.image, x, y);
                max_a = std::max(max_a, v);
                // The border is the outermost ring, one pixel wide. Its strongest alpha must stay
                // below 40 of 255, which lets a faint glow reach the edge but not a solid shape.
                if (x == 0 || y == 0 || x == a.image.width - 1 || y == a.image.height - 1) border_a = std::max(border_a, v);
            }
        EXPECT_GT(max_a, 100) << name << " is nearly invisible";
        if (!edge_to_edge.count(name)) {
            EXPECT_LT(border_a, 40) << name << " is cut off at its border";
        }
    }
    for (const auto& w : wanted) EXPECT_TRUE(found.count(w)) << "missing art " << w;
}
#endif
