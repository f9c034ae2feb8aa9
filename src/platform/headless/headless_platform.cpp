/*
 * Draws the game in software into an RGBA8 frame held in memory, which can be saved as a PNG.
 * Uploaded art becomes a chain of ever smaller copies, and present clears the frame and paints the
 * commands in list order, so later ones cover earlier ones. Sprites go through an integer pixel
 * loop, while rectangles and text blend in floats. Pixels are premultiplied from upload to frame,
 * and each blend step relies on that; only the screenshot turns them back. Positions and sizes
 * arrive in logical units and are multiplied by the scale first.
 */
#include "platform/headless/headless_platform.h"
#include <png.h>
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>

namespace engine {
namespace {

/// Straight RGBA8 to premultiplied RGBA8.
Image premultiplied(const Image& src) {
    Image out = src;
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
        unsigned a = out.rgba[i + 3];
        // Adding 127 before the division rounds to nearest: 200 at alpha 128 is stored as 100.
        for (int c = 0; c < 3; ++c) out.rgba[i + c] = uint8_t((out.rgba[i + c] * a + 127) / 255);
    }
    return out;
}

/// Box-filtered half-size copy (premultiplied, so averaging is correct).
Image halve(const Image& src) {
    Image out;
    // Odd sizes round up, and the second tap is held at the last row or column. A width of 5 gives
    // 3, and the third output column reads source column 4 twice.
    out.width = std::max(1, (src.width + 1) / 2);
    out.height = std::max(1, (src.height + 1) / 2);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
        for (int x = 0; x < out.width; ++x) {
            int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
            for (int c = 0; c < 4; ++c) {
                unsigned sum = src.rgba[(size_t(y0) * src.width + x0) * 4 + c] + src.rgba[(size_t(y0) * src.width + x1) * 4 + c] +
                               src.rgba[(size_t(y1) * src.width + x0) * 4 + c] + src.rgba[(size_t(y1) * src.width + x1) * 4 + c];
                out.rgba[(size_t(y) * out.width + x) * 4 + c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return out;
}

/// Blends a premultiplied source (channels 0..255) over one framebuffer pixel.
inline void blend(uint8_t* d, float r, float g, float b, float a) {
    // The source is already multiplied by its alpha, so only the frame pixel is weighted here. The
    // 0.5 rounds to nearest, and the limit of 255 catches a sum that ends slightly above.
    float keep = 1.0f - a * (1.0f / 255.0f);
    d[0] = uint8_t(std::min(255.0f, r + d[0] * keep + 0.5f));
    d[1] = uint8_t(std::min(255.0f, g + d[1] * keep + 0.5f));
    d[2] = uint8_t(std::min(255.0f, b + d[2] * keep + 0.5f));
    d[3] = uint8_t(std::min(255.0f, a + d[3] * keep + 0.5f));
}

// The sprite loop works on whole RGBA pixels packed in 32 bits (r in the low byte), two
// channels at a time in 16-bit lanes.
static_assert(std::endian::native == std::endian::little, "packed pixels assume r in the low byte");
inline uint32_t load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

/// a + (b - a) * f / 256 per channel, f in 0..255.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    // The weights add up to 256, so a lane reaches at most 255 * 256 and cannot spill into its
    // neighbour. Mixing 100 and 200 with f = 64 gives (100 * 192 + 200 * 64) >> 8 = 125. Green and
    // alpha are shifted down before the product, which leaves the result in its final place
    // without a second shift.
    uint32_t g = 256 - f;
    uint32_t rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    uint32_t ag = ((((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f)) & 0xFF00FF00u;
    return rb | ag;
}

/// Premultiplied source over the pixel at d.
inline void over(uint8_t* d, uint32_t s) {
    uint32_t a = s >> 24;
    uint32_t dst = load(d);
    if (a < 255) {
        // Adding a >> 7 stretches alpha toward a 256 scale, so the weight can be applied with a
        // shift. Alpha 0 keeps the full 256 and leaves the pixel unchanged; alpha 128 keeps 127,
        // so a frame value of 200 contributes 99.
        uint32_t keep = 256 - (a + (a >> 7));
        uint32_t rb = (((dst & 0xFF00FFu) * keep) >> 8) & 0xFF00FFu;
        uint32_t ag = (((dst >> 8) & 0xFF00FFu) * keep) & 0xFF00FF00u;
        s += rb | ag;  // no carries: a premultiplied source leaves room for what shows through
    }
    std::memcpy(d, &s, 4);
}

/// Narrows [lo, hi) to the x where f0 + fx * x lies strictly inside (a, b).
void clip_linear(float f0, float fx, float a, float b, float& lo, float& hi) {
    // With almost no slope the value is the same along the whole row, so the range is either kept
    // or emptied, and the division below is avoided.
    if (std::fabs(fx) < 1e-12f) {
        if (f0 <= a || f0 >= b) hi = lo;
        return;
    }
    // The crossings of both bounds limit the range, swapped when the slope is negative. With f0 =
    // -5, fx = 0.5 and bounds -1 and 10, x runs from 8 to 30. The result may have hi below lo,
    // which callers must treat as empty.
    float x_a = (a - f0) / fx, x_b = (b - f0) / fx;
    if (x_a > x_b) std::swap(x_a, x_b);
    lo = std::max(lo, x_a);
    hi = std::min(hi, x_b);
}

/// floor / ceil of v limited to [0, limit], safe for any float (huge values, infinities).
int floor_in(float v, int limit) { return v >= float(limit) ? limit : v > 0 ? int(std::floor(v)) : 0; }
// The limits are tested before the cast because converting a float that does not fit an int is
// undefined. NaN fails both tests and gives 0.
int ceil_in(float v, int limit) { return v >= float(limit) ? limit : v > 0 ? int(std::ceil(v)) : 0; }

// Covers geometry only: colours are clamped where they are used, and draw_text checks the text
// size itself.
bool finite(const DrawCmd& c) {
    return std::isfinite(c.center.x) && std::isfinite(c.center.y) && std::isfinite(c.size.x) && std::isfinite(c.size.y) &&
           std::isfinite(c.angle);
}

// Counts the bytes that do not continue a character (continuation bytes have the form 10xxxxxx),
// so a two-byte letter counts once.
size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

// A scale that is zero, negative or NaN becomes 1. The rasterizer may be null, in which case
// draw_text paints blocks instead of letters.
HeadlessPlatform::HeadlessPlatform(std::unique_ptr<TextRasterizer> text, float scale)
    : text_(std::move(text)), scale_(scale > 0 ? scale : 1.0f), start_(std::chrono::steady_clock::now()) {
    frame_.width = std::max(1, int(std::lround(kLogicalWidth * scale_)));
    frame_.height = std::max(1, int(std::lround(kLogicalHeight * scale_)));
    // The buffer must have its size before the clear, which only overwrites the pixels that exist.
    frame_.rgba.resize(size_t(frame_.width) * frame_.height * 4);
    clear(DrawList{}.clear);
}

void HeadlessPlatform::load_art(const ArtLibrary& art) {
    textures_.assign(art.size(), Texture{});
    // Starts at 1 because id 0 stands for no art: draw_sprite skips it.
    for (size_t id = 1; id < art.size(); ++id) upload_art(ArtId(id), art.get(ArtId(id)));
}

void HeadlessPlatform::upload_art(ArtId id, const Art& art) {
    if (textures_.size() <= id) textures_.resize(id + 1);
    Texture& t = textures_[id];
    // Emptied before the checks, so an image without enough pixel data leaves a slot that
    // draw_sprite skips, not the previous picture. Valid art is halved down to a single texel: 5x3
    // gives 3x2, 2x1 and 1x1.
    t.levels.clear();
    const Image& img = art.image;
    if (img.empty() || img.rgba.size() < size_t(img.width) * img.height * 4) return;
    t.levels.push_back(premultiplied(img));
    while (t.levels.back().width > 1 || t.levels.back().height > 1) t.levels.push_back(halve(t.levels.back()));
}

void HeadlessPlatform::poll(std::vector<InputEvent>&) {}

// Seconds since construction, from a steady clock, so a change of the system time does not move
// it.
double HeadlessPlatform::now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void HeadlessPlatform::clear(const Color& c) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    // The colour is multiplied by its alpha because the frame is stored premultiplied.
    uint8_t px[4] = {uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * a * 255)),
                     uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * a * 255)),
                     uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * a * 255)), uint8_t(std::lround(a * 255))};
    for (size_t i = 0; i < frame_.rgba.size(); i += 4) std::copy(px, px + 4, &frame_.rgba[i]);
}

void HeadlessPlatform::present(const DrawList& list) {
    clear(list.clear);
    for (const DrawCmd& cmd : list.cmds) {
        // A NaN or infinite position would spread through the pixel arithmetic, so such a command
        // is dropped and the rest of the list still draws.
        if (!finite(cmd)) continue;
        switch (cmd.kind) {
            case DrawCmd::Kind::Sprite: draw_sprite(cmd); break;
            case DrawCmd::Kind::Rect: draw_rect(cmd); break;
            case DrawCmd::Kind::Text: draw_text(cmd); break;
        }
    }
}

// Works backwards from the screen: for each frame pixel near the sprite it finds the matching
// texel position, mixes the four texels around it and blends the result. Size and centre are
// scaled to pixels first, and a sprite thinner than a thousandth of a pixel is skipped, which also
// keeps the divisions by w and h in range.
void HeadlessPlatform::draw_sprite(const DrawCmd& cmd) {
    if (cmd.art == 0 || cmd.art >= textures_.size() || textures_[cmd.art].levels.empty()) return;
    float w = cmd.size.x * scale_, h = cmd.size.y * scale_;
    if (std::fabs(w) < 1e-3f || std::fabs(h) < 1e-3f) return;
    float opacity = std::clamp(cmd.color.a, 0.0f, 1.0f);
    if (opacity <= 0) return;
    // Alpha above 1 asks for a flash on top of full opacity. It grows from none at 1 to 0.85 at 10
    // and stays there; alpha 5.5 gives 0.425.
    float flash = cmd.color.a > 1 ? std::min(1.0f, (cmd.color.a - 1) / 9) * 0.85f : 0.0f;
    // Tint, opacity and flash as 8-bit fractions (256 = 1) for the integer pixel loop.
    auto frac = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 256)); };
    // Opacity goes into the colour factors as well as into alpha, since premultiplied colours must
    // fade along with it.
    const int tr = frac(cmd.color.r * opacity), tg = frac(cmd.color.g * opacity), tb = frac(cmd.color.b * opacity);
    const int ta = frac(opacity), tf = frac(flash);
    const bool plain = tr == 256 && tg == 256 && tb == 256 && ta == 256 && tf == 0;

    // Pick the level with at least one texel per screen pixel.
    const Texture& tex = textures_[cmd.art];
    size_t level = 0;
    // The larger of the two ratios decides, so the more strongly shrunk axis picks the level. A
    // texture 256 wide drawn 60 pixels wide starts at 4.27, halves twice to 1.07 and uses the copy
    // 64 wide.
    float ratio = std::max(tex.levels[0].width / std::fabs(w), tex.levels[0].height / std::fabs(h));
    while (level + 1 < tex.levels.size() && ratio >= 2) { ratio /= 2; ++level; }
    const Image& img = tex.levels[level];
    const int iw = img.width, ih = img.height;
    const uint8_t* src = img.rgba.data();

    // Screen offset (dx, dy) from the centre maps to texel (u, v) affinely; a negative size
    // mirrors through the sign of w or h.
    float rad = cmd.angle * kDegToRad, ca = std::cos(rad), sa = std::sin(rad);
    // ux and vx are the texel steps for one pixel to the right, uy and vy those for one row down.
    // A level 64 texels wide drawn upright at 40 pixels gives ux = 1.6 and vx = 0.
    float ux = ca / w * iw, uy = -sa / w * iw, vx = sa / h * ih, vy = ca / h * ih;
    float cx = cmd.center.x * scale_, cy = cmd.center.y * scale_;
    // Half the extent of the turned sprite's bounding box, with one pixel added for the soft
    // border.
    float ex = std::fabs(w) * 0.5f * std::fabs(ca) + std::fabs(h) * 0.5f * std::fabs(sa) + 1;
    float ey = std::fabs(w) * 0.5f * std::fabs(sa) + std::fabs(h) * 0.5f * std::fabs(ca) + 1;
    int y0 = floor_in(cy - ey, frame_.height), y1 = ceil_in(cy + ey, frame_.height);
    int bx0 = floor_in(cx - ex, frame_.width), bx1 = ceil_in(cx + ex, frame_.width);
    if (y0 >= y1 || bx0 >= bx1) return;

    // Tint, flash and blend one sampled (premultiplied) texel onto the frame.
    auto shade = [&](uint8_t* d, uint32_t s) {
        if (!plain) {
            int r = int(s & 0xFF), g = int((s >> 8) & 0xFF), b = int((s >> 16) & 0xFF), a = int(s >> 24);
            a = (a * ta) >> 8;
            r = (r * tr) >> 8; g = (g * tg) >> 8; b = (b * tb) >> 8;
            if (tf) {  // toward white, keeping the sprite's shape
                r += ((a - r) * tf) >> 8; g += ((a - g) * tf) >> 8; b += ((a - b) * tf) >> 8;
            }
            // Each colour is held at or below alpha, because over() adds packed lanes without
            // carry checks. A red of 2 at opacity 0.5 gives factors 256 for red and 128 for alpha,
            // so red could otherwise end above alpha.
            s = uint32_t(std::min(r, a)) | uint32_t(std::min(g, a)) << 8 | uint32_t(std::min(b, a)) << 16 | uint32_t(a) << 24;
        }
        over(d, s);
    };
    // The steps per pixel become 16.16 fixed point: 1.6 is stored as 104858.
    const int32_t dux = int32_t(std::lround(ux * 65536)), dvx = int32_t(std::lround(vx * 65536));
    for (int y = y0; y < y1; ++y) {
        float dy = float(y) + 0.5f - cy;
        // Texel coordinates at screen x = 0 of this row (pixel centre), minus half a texel so
        // the integer part is the top-left tap.
        float u_at0 = uy * dy + ux * (0.5f - cx) + 0.5f * iw - 0.5f;
        float v_at0 = vy * dy + vx * (0.5f - cx) + 0.5f * ih - 0.5f;
        float lo = float(bx0), hi = float(bx1);
        // The range reaches from -1 to the image size, not from 0, because a position just outside
        // still mixes a border texel with transparency. Beyond that range all four taps would be
        // empty.
        clip_linear(u_at0, ux, -1.0f, float(iw), lo, hi);
        clip_linear(v_at0, vx, -1.0f, float(ih), lo, hi);
        // Rounding outward can admit a pixel just past the clipped range, so the sampling below
        // still checks its texel indices.
        int x0 = std::max(bx0, floor_in(lo, bx1)), x1 = std::min(bx1, ceil_in(hi, bx1));
        if (x0 >= x1) continue;
        // 16.16 fixed point from here; arithmetic shifts floor negative values as needed.
        int32_t u = int32_t(std::lround((u_at0 + ux * float(x0)) * 65536));
        int32_t v = int32_t(std::lround((v_at0 + vx * float(x0)) * 65536));
        uint8_t* d = &frame_.rgba[(size_t(y) * frame_.width + x0) * 4];
        // The rounded step is tested, not the angle, so a turn too slight to change v in fixed
        // point takes this path too.
        if (dvx == 0) {
            // Upright (or mirrored) sprite: the texel row is fixed along the screen row, so blend
            // the two texel rows once per texel column and reuse that as x moves on.
            const int ty = v >> 16;
            const uint32_t fy = uint32_t(v >> 8) & 0xFF;
            // A row above or below the image stays null and counts as transparent, which fades the
            // top and bottom edges.
            const uint8_t* r0 = ty >= 0 && ty < ih ? src + size_t(ty) * iw * 4 : nullptr;
            const uint8_t* r1 = ty + 1 >= 0 && ty + 1 < ih ? src + size_t(ty + 1) * iw * 4 : nullptr;
            auto column = [&](int tx) -> uint32_t {
                // The unsigned comparison rejects negative columns and those past the end in one
                // test.
                if (unsigned(tx) >= unsigned(iw)) return 0;
                return lerp(r0 ? load(r0 + size_t(tx) * 4) : 0u, r1 ? load(r1 + size_t(tx) * 4) : 0u, fy);
            };
            // Far from any column that 16.16 coordinates can reach, so the first pixel loads both
            // columns, and adding or subtracting 1 cannot overflow.
            int cached = INT_MIN / 2;
            uint32_t c0 = 0, c1 = 0;
            for (int x = x0; x < x1; ++x, d += 4, u += dux) {
                int tx = u >> 16;
                if (tx != cached) {
                    // Moving one column on turns the old right column into the new left one, so
                    // only one is blended. A mirrored sprite walks the other way and reuses the
                    // left column instead.
                    if (tx == cached + 1) { c0 = c1; c1 = column(tx + 1); }
                    else if (tx == cached - 1) { c1 = c0; c0 = column(tx); }
                    else { c0 = column(tx); c1 = column(tx + 1); }
                    cached = tx;
                }
                if (((c0 | c1) >> 24) == 0) continue;
                shade(d, lerp(c0, c1, uint32_t(u >> 8) & 0xFF));
            }
            continue;
        }
        for (int x = x0; x < x1; ++x, d += 4, u += dux, v += dvx) {
            int tx = u >> 16, ty = v >> 16;
            uint32_t fx = uint32_t(u >> 8) & 0xFF, fy = uint32_t(v >> 8) & 0xFF;
            uint32_t p00, p10, p01, p11;
            // Only when the right and lower neighbours are inside too can the four texels be read
            // directly. An image one texel wide or high never passes and uses the checked taps.
            if (unsigned(tx) < unsigned(iw - 1) && unsigned(ty) < unsigned(ih - 1)) {
                const uint8_t* p = src + (size_t(ty) * iw + tx) * 4;
                p00 = load(p); p10 = load(p + 4); p01 = load(p + size_t(iw) * 4); p11 = load(p + size_t(iw) * 4 + 4);
            } else {
                // At the border: taps outside the image are transparent, which softens the edge.
                auto tap = [&](int sx, int sy) {
                    return sx < 0 || sy < 0 || sx >= iw || sy >= ih ? 0u : load(src + (size_t(sy) * iw + sx) * 4);
                };
                p00 = tap(tx, ty); p10 = tap(tx + 1, ty); p01 = tap(tx, ty + 1); p11 = tap(tx + 1, ty + 1);
            }
            if (((p00 | p10 | p01 | p11) & 0xFF000000u) == 0) continue;
            // Mixes along x in the upper and lower pair first, then along y between the two
            // results.
            shade(d, lerp(lerp(p00, p10, fx), lerp(p01, p11, fx), fy));
        }
    }
}

void HeadlessPlatform::draw_rect(const DrawCmd& cmd) {
    // The sign of the size is dropped, since a mirrored plain rectangle looks the same.
    float w = std::fabs(cmd.size.x) * scale_, h = std::fabs(cmd.size.y) * scale_;
    if (w <= 0 || h <= 0) return;
    float cx = cmd.center.x * scale_, cy = cmd.center.y * scale_;
    if (cmd.angle == 0) {
        fill_box(cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f, cmd.color);
        return;
    }
    // A turned rectangle: coverage from the distance to its edges, one pixel of softening.
    float opacity = std::clamp(cmd.color.a, 0.0f, 1.0f);
    float rad = cmd.angle * kDegToRad, ca = std::cos(rad), sa = std::sin(rad);
    float ex = w * 0.5f * std::fabs(ca) + h * 0.5f * std::fabs(sa) + 1;
    float ey = w * 0.5f * std::fabs(sa) + h * 0.5f * std::fabs(ca) + 1;
    int y0 = floor_in(cy - ey, frame_.height), y1 = ceil_in(cy + ey, frame_.height);
    int x0 = floor_in(cx - ex, frame_.width), x1 = ceil_in(cx + ex, frame_.width);
    float cr = std::clamp(cmd.color.r, 0.0f, 1.0f) * 255, cg = std::clamp(cmd.color.g, 0.0f, 1.0f) * 255,
          cb = std::clamp(cmd.color.b, 0.0f, 1.0f) * 255;
    for (int y = y0; y < y1; ++y) {
        float dy = float(y) + 0.5f - cy;
        uint8_t* d = &frame_.rgba[(size_t(y) * frame_.width + std::max(x0, 0)) * 4];
        for (int x = x0; x < x1; ++x, d += 4) {
            float dx = float(x) + 0.5f - cx;
            // Turns the pixel's offset back into the rectangle's own axes, where its edges lie at
            // half the width and half the height.
            float lx = dx * ca - dy * sa, ly = dx * sa + dy * ca;
            // Coverage falls from 1 to 0 across one pixel centred on the edge. At width 10, an
            // offset of 4.5 gives 1, 5 gives 0.5 and 5.5 gives 0; the product of both axes softens
            // the corners.
            float cov = std::clamp(w * 0.5f - std::fabs(lx) + 0.5f, 0.0f, 1.0f) *
                        std::clamp(h * 0.5f - std::fabs(ly) + 0.5f, 0.0f, 1.0f);
            float a = opacity * cov;
            if (a <= 0) continue;
            blend(d, cr * a, cg * a, cb * a, a * 255);
        }
    }
}

// Takes edges in frame pixels and weights each pixel by the area the box covers. An x range from
// 2.25 to 4.5 touches pixels 2, 3 and 4 with coverage 0.75, 1 and 0.5.
void HeadlessPlatform::fill_box(float fx0, float fy0, float fx1, float fy1, const Color& c) {
    float opacity = std::clamp(c.a, 0.0f, 1.0f);
    if (opacity <= 0) return;
    int x0 = floor_in(fx0, frame_.width), x1 = ceil_in(fx1, frame_.width);
    int y0 = floor_in(fy0, frame_.height), y1 = ceil_in(fy1, frame_.height);
    float cr = std::clamp(c.r, 0.0f, 1.0f) * 255, cg = std::clamp(c.g, 0.0f, 1.0f) * 255, cb = std::clamp(c.b, 0.0f, 1.0f) * 255;
    for (int y = y0; y < y1; ++y) {
        // Fractional edges get partial coverage so thin bars and slow slides stay smooth.
        float cov_y = std::min(fy1, float(y + 1)) - std::max(fy0, float(y));
        uint8_t* d = &frame_.rgba[(size_t(y) * frame_.width + x0) * 4];
        for (int x = x0; x < x1; ++x, d += 4) {
            float cov = cov_y * (std::min(fx1, float(x + 1)) - std::max(fx0, float(x)));
            float a = opacity * std::clamp(cov, 0.0f, 1.0f);
            blend(d, cr * a, cg * a, cb * a, a * 255);
        }
    }
}

// Renders each text once per pixel size and keeps the premultiplied result. An empty result is
// kept as well, so it is not rendered again, and comes back as null. A rasterizer must be present;
// draw_text checks that before calling.
const Image* HeadlessPlatform::text_image(std::string_view text, int px) {
    text_key_.assign(text);
    // Separates the text from the size digits, which are appended last digit first. Without it,
    // "1" at size 32 and "12" at size 3 would share the key "123".
    text_key_.push_back('\x1f');
    for (int v = px; v > 0; v /= 10) text_key_.push_back(char('0' + v % 10));
    auto it = text_cache_.find(text_key_);
    if (it == text_cache_.end()) it = text_cache_.emplace(text_key_, premultiplied(text_->render(text, px))).first;
    return it->second.empty() ? nullptr : &it->second;
}

void HeadlessPlatform::draw_text(const DrawCmd& cmd) {
    if (cmd.text.empty()) return;
    if (!std::isfinite(cmd.text_px)) return;
    // Clamped before rounding, so tiny text still gets one pixel and a huge size cannot ask for an
    // image of unlimited height.
    int px = int(std::lround(std::clamp(cmd.text_px * scale_, 1.0f, 1000.0f)));
    float cx = cmd.center.x * scale_, cy = cmd.center.y * scale_;
    // Also keeps the conversions to int and the sums with the image size further down within
    // range.
    if (std::fabs(cx) > 1e6f || std::fabs(cy) > 1e6f) return;  // nowhere near the frame
    float opacity = std::clamp(cmd.color.a, 0.0f, 1.0f);
    if (!text_) {
        // No font: one block per character, enough to see where text sits and how long it is.
        size_t n = utf8_length(cmd.text);
        float advance = 0.55f * px, width = advance * float(n);
        // A negative align starts the text at cx, a positive one ends it there, and zero centres
        // it. Four characters at 20 pixels are 44 wide, so centred on 100 they start at 78.
        float left = cmd.align < 0 ? cx : cmd.align > 0 ? cx - width : cx - width * 0.5f;
        Color c = cmd.color;
        c.a = opacity * 0.7f;
        size_t i = 0;
        for (size_t b = 0; b < cmd.text.size(); ++b) {
            unsigned char ch = static_cast<unsigned char>(cmd.text[b]);
            // Continuation bytes are passed over without advancing i, so a character of several
            // bytes takes one cell. A space takes a cell too but leaves it blank.
            if ((ch & 0xC0) == 0x80) continue;
            if (ch != ' ') {
                float x = left + advance * float(i);
                fill_box(x + 0.08f * px, cy - 0.33f * px, x + 0.47f * px, cy + 0.33f * px, c);
            }
            ++i;
        }
        return;
    }
    const Image* img = text_image(cmd.text, px);
    if (!img) return;
    // The corner is rounded to whole pixels, so each image texel lands on exactly one frame pixel
    // and the letters are not resampled.
    int left = int(std::lround(cmd.align < 0 ? cx : cmd.align > 0 ? cx - img->width : cx - img->width * 0.5f));
    int top = int(std::lround(cy - img->height * 0.5f));
    float tr = std::clamp(cmd.color.r, 0.0f, 1.0f) * opacity, tg = std::clamp(cmd.color.g, 0.0f, 1.0f) * opacity,
          tb = std::clamp(cmd.color.b, 0.0f, 1.0f) * opacity;
    for (int y = std::max(0, -top); y < img->height && top + y < frame_.height; ++y) {
        // Cuts off the columns outside the frame: with left at -10, copying starts at image column
        // 10 and frame column 0. Text wholly beyond either side leaves x1 at or below x0, and the
        // row loop does nothing.
        int x0 = std::max(0, -left), x1 = std::min(img->width, frame_.width - left);
        const uint8_t* s = &img->rgba[(size_t(y) * img->width + x0) * 4];
        uint8_t* d = &frame_.rgba[(size_t(top + y) * frame_.width + left + x0) * 4];
        for (int x = x0; x < x1; ++x, s += 4, d += 4) {
            if (s[3] == 0) continue;
            // The texel is premultiplied, so colour and alpha are both scaled by opacity.
            blend(d, s[0] * tr, s[1] * tg, s[2] * tb, s[3] * opacity);
        }
    }
}

bool HeadlessPlatform::screenshot(const std::string& png_path) {
    // Stored premultiplied; PNG wants straight alpha.
    std::vector<uint8_t> straight = frame_.rgba;
    for (size_t i = 0; i < straight.size(); i += 4) {
        unsigned a = straight[i + 3];
        if (a == 255) continue;
        // Divides alpha out again with rounding: 100 at alpha 128 becomes 199. A fully transparent
        // pixel has no colour to recover and is written as 0, which also avoids dividing by zero.
        for (int c = 0; c < 3; ++c) straight[i + c] = a ? uint8_t(std::min(255u, (straight[i + c] * 255 + a / 2) / a)) : 0;
    }
    // libpng's simplified interface expects a zeroed structure with the version set before the
    // write call.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(frame_.width);
    img.height = png_uint_32(frame_.height);
    img.format = PNG_FORMAT_RGBA;
    // The row stride is four bytes per pixel with no padding, matching the frame's layout. On
    // failure libpng leaves the reason in the message field, which is printed before the structure
    // is freed.
    if (!png_image_write_to_file(&img, png_path.c_str(), 0, straight.data(), frame_.width * 4, nullptr)) {
        // Not through a stream: the standard streams would be set up in every program that
        // links this, the page included, before it could start.
        std::fprintf(stderr, "screenshot: cannot write %s: %s\n", png_path.c_str(), img.message);
        png_image_free(&img);
        return false;
    }
    return true;
}

}  // namespace engine
