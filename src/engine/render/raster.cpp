// Software rasteriser for the vector art in content/art (format: content/art/README.md).
//
// Every shape becomes outlines in pixel space. Fills use a scanline pass with 8 sub-rows and
// exact horizontal coverage; strokes and halos use the distance to the outline, so edges are
// anti-aliased without supersampling the whole canvas. The canvas is premultiplied float and is
// turned into straight RGBA8 at the end.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>
#include "engine/core/quote.h"
#include "engine/render/art.h"

namespace engine {
namespace {

using nlohmann::json;

// Longest side of a picture in pixels. build_art lowers the density instead of going past it: art
// of 100 by 50 units at 40 pixels per unit would be 4000 wide, so the scale drops to 20.48 and the
// picture becomes 2048 by 1024.
constexpr int kMaxSide = 2048;
constexpr int kSubRows = 8;

struct P { float x, y; };

/// Straight-alpha colour, channels 0..1.
struct Rgba { float r = 0, g = 0, b = 0, a = 0; };

// `path` is the slash-separated place in the description, such as "shapes/2/fill"; an empty one
// drops the prefix. Being noreturn, it may end a function that returns a value, as in paint.
[[noreturn]] void fail(const std::string& path, const std::string& msg) {
    throw std::runtime_error(path.empty() ? msg : path + ": " + msg);
}

// Rejecting huge and non-finite values here keeps the later pixel arithmetic finite. The limits
// themselves, 1000000 and -1000000, pass.
float number(const json& j, const std::string& path) {
    if (!j.is_number()) fail(path, "expected a number");
    float v = j.get<float>();
    if (!std::isfinite(v) || std::fabs(v) > 1e6f) fail(path, "expected a number between -1000000 and 1000000");
    return v;
}

float positive(const json& j, const std::string& path) {
    float v = number(j, path);
    if (v <= 0) fail(path, "expected a number above 0");
    return v;
}

/// Reads a fixed-length array of numbers.
std::vector<float> numbers(const json& j, const std::string& path, size_t min_n, size_t max_n,
                           const char* what) {
    // The length is settled before anything is read, so callers index up to min_n without checking
    // and test size() just for optional trailing values.
    if (!j.is_array() || j.size() < min_n || j.size() > max_n) fail(path, std::string("expected ") + what);
    std::vector<float> out;
    for (size_t i = 0; i < j.size(); ++i) out.push_back(number(j[i], path + "/" + std::to_string(i)));
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Six digits leave alpha at 1; eight set it. "#ff800040" gives about (1, 0.502, 0, 0.251).
Rgba colour(const json& j, const std::string& path) {
    const char* msg = "expected a colour like \"#rrggbb\" or \"#rrggbbaa\"";
    if (!j.is_string()) fail(path, msg);
    const std::string& s = j.get_ref<const std::string&>();
    // Lengths 7 and 9 leave an even number of digits after '#', so s[i + 1] in the loop stays
    // inside the string.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') fail(path, msg);
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
        int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) fail(path, msg);
        ch[c] = float(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

/// Rejects keys that are not in `allowed`; keys starting with '_' are notes and are ignored.
void check_keys(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& k = it.key();
        if (!k.empty() && k[0] == '_') continue;
        bool ok = false;
        for (const char* a : allowed) ok = ok || k == a;
        if (!ok) fail(path, "unknown key " + quote(k));
    }
}

/// Where art units land on the canvas: origin at the centre, y up.
struct Frame {
    // Half the art's size in units, and pixels per unit on each axis. The two scales can differ a
    // little because width and height are rounded to whole pixels separately: 3 by 1 units at 2.5
    // become 8 by 3 pixels, so kx is 2.667 and ky is 3.
    float half_w, half_h, kx, ky;
    // For art of 4 by 2 units at 10 pixels per unit, (0, 0) maps to (20, 10) and the top right
    // corner (2, 1) to (40, 0).
    P map(float x, float y) const { return {(x + half_w) * kx, (half_h - y) * ky}; }
    // A length has no direction, so it takes the average of the two scales.
    float len(float l) const { return l * 0.5f * (kx + ky); }
};

/// A fill: one colour, a vertical gradient over the shape, or a radial one from its centre.
struct Paint {
    enum Kind { Solid, Vertical, Radial } kind = Solid;
    Rgba a, b;             // Solid uses a; Vertical top/bottom; Radial inner/outer
    bool own_center = false;
    P center{};            // Radial, in pixels, when given
};

// Reads either form of paint. Keys are checked per gradient type, so mixing "top" with "inner" is
// reported as an unknown key.
Paint paint(const json& j, const std::string& path, const Frame& f) {
    Paint p;
    if (j.is_string()) { p.a = colour(j, path); return p; }
    if (!j.is_object()) fail(path, "expected a colour or a gradient like {\"top\": .., \"bottom\": ..}");
    if (j.contains("top") || j.contains("bottom")) {
        check_keys(j, path, {"top", "bottom"});
        if (!j.contains("top") || !j.contains("bottom")) fail(path, "a vertical gradient needs \"top\" and \"bottom\"");
        p.kind = Paint::Vertical;
        p.a = colour(j["top"], path + "/top");
        p.b = colour(j["bottom"], path + "/bottom");
        return p;
    }
    if (j.contains("inner") || j.contains("outer")) {
        check_keys(j, path, {"inner", "outer", "center"});
        if (!j.contains("inner") || !j.contains("outer")) fail(path, "a radial gradient needs \"inner\" and \"outer\"");
        p.kind = Paint::Radial;
        p.a = colour(j["inner"], path + "/inner");
        p.b = colour(j["outer"], path + "/outer");
        if (j.contains("center")) {
            auto c = numbers(j["center"], path + "/center", 2, 2, "[x, y]");
            p.own_center = true;
            // Stored in pixels because composite measures in pixels. A shape's "angle" turns its
            // points but not this centre.
            p.center = f.map(c[0], c[1]);
        }
        return p;
    }
    fail(path, "expected a colour or a gradient with \"top\"/\"bottom\" or \"inner\"/\"outer\"");
}

// Blends straight-alpha channels independently; composite multiplies by alpha afterwards. Callers
// keep t within 0..1.
Rgba lerp(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

/// Pixel-space bounds, inclusive-exclusive, already clipped to the canvas.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct Bounds {
    // Starts inside out, so the first point added sets all four sides.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    void add(P p) { x0 = std::min(x0, p.x); y0 = std::min(y0, p.y); x1 = std::max(x1, p.x); y1 = std::max(y1, p.y); }
    // Whole pixels touched by the bounds grown by `pad`, with one spare column and row at the far
    // sides. With x from 3.2 to 7.5 and pad 1, the columns run from 2 up to but not including 10.
    // Bounds wholly off the canvas clamp to the same edge on both sides, which makes the box
    // empty.
    Box clip(float pad, int w, int h) const {
        // Clamped as floats first: art may put points far outside the canvas.
        auto in = [](float v, int limit) { return int(std::clamp(v, 0.0f, float(limit))); };
        return Box{in(std::floor(x0 - pad), w), in(std::floor(y0 - pad), h), in(std::ceil(x1 + pad) + 1, w),
                   in(std::ceil(y1 + pad) + 1, h)};
    }
};

// Drawing takes two steps: a mask method writes coverage into mask_ over a box, then composite
// blends a paint through it over the same box. Strokes and halos need distance_field first, again
// with the same box, because dist_ is laid out for that box. Nothing outside the current box is
// reset, so mask_ there may hold an earlier shape.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 0.0f), mask_(size_t(w) * h, 0.0f) {}

    int width() const { return w_; }
    int height() const { return h_; }

    /// Scanline fill of closed outlines (non-zero rule) into the mask over `box`.
    void fill_mask(const std::vector<std::vector<P>>& outlines, const Box& box) {
        // add_span accumulates, so leftovers of an earlier shape must go first. The other mask
        // methods assign and need no clearing.
        clear_mask(box);
        // Edges are stored top to bottom (y0 < y1); `dir` remembers which way the outline ran, for
        // the winding count.
        struct Edge { float x0, y0, x1, y1; int dir; };
        std::vector<Edge> edges;
        for (auto& o : outlines)
            for (size_t i = 0; i < o.size(); ++i) {
                P a = o[i], b = o[(i + 1) % o.size()];
                // A level edge has no single crossing with a sub-row, and its zero height would be
                // a divisor below.
                if (a.y == b.y) continue;
                if (a.y < b.y) edges.push_back({a.x, a.y, b.x, b.y, 1});
                else edges.push_back({b.x, b.y, a.x, a.y, -1});
            }
        std::vector<std::pair<float, int>> xs;
        const float w = 1.0f / kSubRows;
        for (int y = box.y0; y < box.y1; ++y) {
            float* row = mask_.data() + size_t(y) * size_t(w_);
            for (int s = 0; s < kSubRows; ++s) {
                // Samples at the middle of the sub-row: for y = 5 they run from 5.0625 to 5.9375
                // in steps of 0.125.
                float sy = float(y) + (float(s) + 0.5f) * w;
                xs.clear();
                // The test includes an edge's top and excludes its bottom, so where an outline
                // passes down through a shared point it counts one crossing, not two, and the
                // winding returns to 0 at the end of the row.
                for (auto& e : edges)
                    if (sy >= e.y0 && sy < e.y1)
                        xs.push_back({e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
                std::sort(xs.begin(), xs.end());
                int wind = 0;
                float start = 0;
                // A span opens when the winding leaves 0 and closes when it returns, so
                // overlapping parts of an outline are covered once. Crossings at 2 (+1), 4 (+1), 6
                // (-1) and 9 (-1) count 1, 2, 1, 0 and give one span from 2 to 9.
                for (auto& [x, d] : xs) {
                    int before = wind;
                    wind += d;
                    if (before == 0 && wind != 0) start = x;
                    else if (before != 0 && wind == 0) add_span(row, box, start, x, w);
                }
            }
        }
    }

    /// Distance from each pixel centre in `box` to the outline (closed or open), into dist_.
    void distance_field(const std::vector<P>& line, bool closed, const Box& box, float reach) {
        // Sized for the box rather than the canvas. It holds squared distances until the last
        // loop; pixels no segment comes near keep a huge value, which the masks turn into 0.
        dist_.assign(size_t(box.x1 - box.x0) * (box.y1 - box.y0), 1e30f);
        size_t n = line.size();
        // A closed outline has an extra segment from its last point back to its first.
        size_t segs = closed ? n : n - 1;
        if (n == 1) segs = 1;  // a single point still makes a dot
        for (size_t i = 0; i < segs; ++i) {
            P a = line[i], b = line[(i + 1) % n];
            Bounds sb;
            sb.add(a); sb.add(b);
            // Limits the work to pixels near this segment. Those skipped are further away than
            // `reach`, where the stroke and halo masks are 0 anyway.
            Box sbox = sb.clip(reach + 1, w_, h_);
            sbox.x0 = std::max(sbox.x0, box.x0); sbox.y0 = std::max(sbox.y0, box.y0);
            sbox.x1 = std::min(sbox.x1, box.x1); sbox.y1 = std::min(sbox.y1, box.y1);
            float dx = b.x - a.x, dy = b.y - a.y;
            float l2 = dx * dx + dy * dy;
            for (int y = sbox.y0; y < sbox.y1; ++y) {
                float* drow = dist_.data() + size_t(y - box.y0) * size_t(box.x1 - box.x0);
                float py = float(y) + 0.5f - a.y;
                for (int x = sbox.x0; x < sbox.x1; ++x) {
                    float px = float(x) + 0.5f - a.x;
                    // Where along the segment the nearest point lies, from 0 at a to 1 at b.
                    // Clamping makes the distance past an end run to the end point itself, which
                    // gives round caps and joins. A zero-length segment uses its one point.
                    float t = l2 > 0 ? std::clamp((px * dx + py * dy) / l2, 0.0f, 1.0f) : 0.0f;
                    float ex = px - t * dx, ey = py - t * dy;
                    float d2 = ex * ex + ey * ey;
                    // Keeping the minimum over all segments means a line that crosses itself is
                    // not painted twice at the crossing.
                    float& d = drow[x - box.x0];
                    if (d2 < d) d = d2;
                }
            }
        }
        for (float& d : dist_) d = std::sqrt(d);
    }

    /// Mask from dist_: 1 inside half-width `hw` of the outline, anti-aliased over one pixel.
    void stroke_mask(const Box& box, float hw) {
        // With hw = 2, a distance of 1.5 gives 1, exactly 2 gives 0.5, and 2.5 or more gives 0.
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x)
                mask_[size_t(y) * w_ + x] = std::clamp(hw - dist_at(box, x, y) + 0.5f, 0.0f, 1.0f);
    }

    /// Mask from dist_: a soft glow fading from the outline's edge (half-width hw) over `reach`.
    void halo_mask(const Box& box, float hw, float reach) {
        // Full strength up to hw, then a squared fall-off: with hw = 2 and reach = 8, a distance
        // of 6 gives t = 0.5 and a mask of 0.25. The distance has no sign, so the glow spreads
        // inside a closed outline as well as outside. `reach` must be above 0.
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                float t = std::clamp((dist_at(box, x, y) - hw) / reach, 0.0f, 1.0f);
                mask_[size_t(y) * w_ + x] = (1 - t) * (1 - t);
            }
    }

    /// Radial fade-out mask for a glow centred at c with radii (rx, ry).
    void glow_mask(const Box& box, P c, float rx, float ry) {
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                // Dividing by the radii turns the ellipse into a unit circle, so t reaches 1 at
                // its rim and the mask is 0 from there on.
                float u = (float(x) + 0.5f - c.x) / rx, v = (float(y) + 0.5f - c.y) / ry;
                float t = std::min(1.0f, std::sqrt(u * u + v * v));
                mask_[size_t(y) * w_ + x] = (1 - t) * (1 - t);
            }
    }

    /// Paints `paint` through the mask over `box`; `area` is the shape's extent for gradients.
    void composite(const Box& box, const Paint& p, const Bounds& area, float alpha) {
        // `area` is the shape's extent before clipping to the canvas, so a gradient does not shift
        // when part of the shape hangs over the edge. The small floors here and on the radii avoid
        // dividing by zero for a flat shape, such as a level line.
        float top = area.y0, span_y = std::max(1e-3f, area.y1 - area.y0);
        P c = p.own_center ? p.center : P{(area.x0 + area.x1) * 0.5f, (area.y0 + area.y1) * 0.5f};
        float rx = std::max(1e-3f, (area.x1 - area.x0) * 0.5f), ry = std::max(1e-3f, (area.y1 - area.y0) * 0.5f);
        for (int y = box.y0; y < box.y1; ++y) {
            float fy = float(y) + 0.5f;
            Rgba row_col = p.a;
            // A vertical gradient is constant along a row, so it is worked out once per row; a
            // radial one needs each pixel.
            if (p.kind == Paint::Vertical) row_col = lerp(p.a, p.b, std::clamp((fy - top) / span_y, 0.0f, 1.0f));
            for (int x = box.x0; x < box.x1; ++x) {
                size_t i = size_t(y) * w_ + x;
                float m = std::min(mask_[i], 1.0f) * alpha;
                if (m <= 0) continue;
                Rgba col = row_col;
                if (p.kind == Paint::Radial) {
                    float u = (float(x) + 0.5f - c.x) / rx, v = (fy - c.y) / ry;
                    col = lerp(p.a, p.b, std::min(1.0f, std::sqrt(u * u + v * v)));
                }
                // Source-over blending on premultiplied colour. White at alpha 0.5 on an empty
                // pixel stores 0.5 in all four channels; the same again gives 0.5 + 0.5 * 0.5 =
                // 0.75.
                float sa = col.a * m;
                float* d = &px_[i * 4];
                float keep = 1 - sa;
                d[0] = col.r * sa + d[0] * keep;
                d[1] = col.g * sa + d[1] * keep;
                d[2] = col.b * sa + d[2] * keep;
                d[3] = sa + d[3] * keep;
            }
        }
    }

    /// Straight-alpha RGBA8. Fully transparent pixels borrow the colour of their neighbours so
    /// filtered sampling at an edge does not pull in black.
    Image to_image() const {
        Image img;
        img.width = w_;
        img.height = h_;
        img.rgba.assign(size_t(w_) * h_ * 4, 0);
        for (size_t i = 0; i < size_t(w_) * h_; ++i) {
            const float* s = &px_[i * 4];
            if (s[3] <= 0) continue;
            float a = std::min(s[3], 1.0f);
            // Dividing by alpha undoes the premultiplication; pixels with no alpha were skipped
            // above, so it is never 0.
            for (int c = 0; c < 3; ++c) img.rgba[i * 4 + c] = to_byte(s[c] / a);
            img.rgba[i * 4 + 3] = to_byte(a);
        }
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                size_t i = size_t(y) * w_ + x;
                // Tests px_, which this pass does not change, rather than the image being written.
                // Borrowed colours therefore spread just one pixel out and do not depend on the
                // scan order. The borrowing pixel's alpha stays 0.
                if (px_[i * 4 + 3] > 0) continue;
                float sum[3] = {0, 0, 0};
                float wsum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
                        size_t j = size_t(ny) * w_ + nx;
                        float a = px_[j * 4 + 3];
                        if (a <= 0) continue;
                        // Weighted by alpha, so faint neighbours count for less: 200 at alpha 1
                        // and 100 at alpha 0.25 give 225 / 1.25 = 180.
                        for (int c = 0; c < 3; ++c) sum[c] += img.rgba[j * 4 + c] * a;
                        wsum += a;
                    }
                if (wsum > 0)
                    for (int c = 0; c < 3; ++c) img.rgba[i * 4 + c] = uint8_t(std::lround(sum[c] / wsum));
            }
        return img;
    }

private:
    static uint8_t to_byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

    float dist_at(const Box& box, int x, int y) const {
        // x and y are canvas coordinates; `box` must be the one last given to distance_field,
        // since its corner and width define the layout.
        return dist_[size_t(y - box.y0) * (box.x1 - box.x0) + (x - box.x0)];
    }

    void clear_mask(const Box& box) {
        // Pointers, not indexing: the end of the last row is one past the whole mask.
        for (int y = box.y0; y < box.y1; ++y) {
            float* row = mask_.data() + size_t(y) * size_t(w_);
            std::fill(row + box.x0, row + box.x1, 0.0f);
        }
    }

    /// Adds weight `w` times the covered length of [a, b) to each pixel of the row.
    static void add_span(float* row, const Box& box, float a, float b, float w) {
        // After clipping, both ends are at least 0, so the int conversion below rounds down. A
        // span from 2.25 to 5.5 then adds 0.75 w to pixel 2, w to pixels 3 and 4, and 0.5 w to
        // pixel 5.
        a = std::max(a, float(box.x0));
        b = std::min(b, float(box.x1));
        if (b <= a) return;
        int ia = int(a), ib = int(b);
        if (ia == ib) { row[ia] += (b - a) * w; return; }
        row[ia] += (float(ia + 1) - a) * w;
        for (int i = ia + 1; i < ib; ++i) row[i] += w;
        // When the span ends exactly at the box's right edge, ib is one past the last column;
        // nothing is covered there, and writing could run off the row.
        if (ib < box.x1) row[ib] += (b - float(ib)) * w;
    }

    int w_, h_;
    std::vector<float> px_;    // premultiplied RGBA
    std::vector<float> mask_;  // coverage of the shape being drawn
    std::vector<float> dist_;  // distance to the outline over the current box
};

/// Points of an ellipse, enough that the chord error stays well under a pixel.
std::vector<P> ellipse_points(const Frame& f, float cx, float cy, float rx, float ry) {
    float r_px = std::max(f.len(rx), f.len(ry));
    int n = 16;
    // A chord spanning angle 2 * pi / n strays r * (1 - cos(pi / n)) from the arc; solving for
    // 0.025 pixels gives this count. A radius of 100 pixels needs 141 points, made 142 below.
    // Radii of 0.025 or less keep the default 16, as the formula means nothing there.
    if (r_px > 0.025f) n = int(std::clamp(std::ceil(3.14159265f / std::acos(std::max(0.0f, 1 - 0.025f / r_px))), 16.0f, 1024.0f));
    n += n % 2;  // even, so opposite sides match
    std::vector<P> out;
    for (int i = 0; i < n; ++i) {
        float t = 6.2831853f * float(i) / float(n);
        out.push_back(f.map(cx + rx * std::cos(t), cy + ry * std::sin(t)));
    }
    return out;
}

std::vector<P> rect_points(const Frame& f, float cx, float cy, float w, float h, float r) {
    // At most half the shorter side, where the corner arcs meet and a square becomes a circle. A
    // negative radius ends up as 0, a sharp corner.
    r = std::clamp(r, 0.0f, std::min(w, h) * 0.5f);
    std::vector<P> out;
    if (r <= 0) {
        for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
            out.push_back(f.map(cx + sx * w * 0.5f, cy + sy * h * 0.5f));
        return out;
    }
    // About one segment per two pixels of radius: 20 pixels give 10 segments.
    int n = int(std::clamp(std::ceil(f.len(r) * 0.5f), 3.0f, 48.0f));  // segments per corner
    const float quarter = 1.5707963f;
    // Centres of the corner arcs, ordered so that corner c sweeps from c to c + 1 quarter turns.
    // The straight sides come from joining the end of one arc to the start of the next.
    P corners[4] = {{cx + w * 0.5f - r, cy + h * 0.5f - r}, {cx - w * 0.5f + r, cy + h * 0.5f - r},
                    {cx - w * 0.5f + r, cy - h * 0.5f + r}, {cx + w * 0.5f - r, cy - h * 0.5f + r}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= n; ++i) {
            float t = quarter * (float(c) + float(i) / float(n));
            out.push_back(f.map(corners[c].x + r * std::cos(t), corners[c].y + r * std::sin(t)));
        }
    return out;
}

std::vector<P> point_list(const json& j, const std::string& path, const Frame& f, size_t min_points) {
    if (!j.is_array() || j.size() < min_points)
        fail(path, "expected a list of at least " + std::to_string(min_points) + " points [x, y]");
    std::vector<P> out;
    for (size_t i = 0; i < j.size(); ++i) {
        auto p = numbers(j[i], path + "/" + std::to_string(i), 2, 2, "a point [x, y]");
        out.push_back(f.map(p[0], p[1]));
    }
    return out;
}

// Works in a fixed order: find the geometry key, build the points, turn them, read the paints,
// then draw halo, fill and stroke, each over the one before. All of a shape's checks come before
// its first pixel, and they run even when the canvas is empty. A glow has no outline and takes its
// own short path.
void draw_shape(Canvas& cv, const json& s, const std::string& path, const Frame& f) {
    if (!s.is_object()) fail(path, "expected a shape object like {\"circle\": [x, y, r], \"fill\": \"#ffffff\"}");
    static const char* kGeometry[] = {"polygon", "line", "circle", "ellipse", "rect", "star", "glow"};
    const char* kind = nullptr;
    for (const char* g : kGeometry)
        if (s.contains(g)) {
            if (kind) fail(path, std::string("a shape has one of polygon, line, circle, ellipse, rect, star, glow; found both \"") + kind + "\" and \"" + g + "\"");
            kind = g;
        }
    if (!kind) {
        // With no geometry key present, any key that is not a note fails here by name, so a
        // misspelt "circel" is pointed out. The general message below is left for an empty shape
        // or one holding just notes.
        check_keys(s, path, {"polygon", "line", "circle", "ellipse", "rect", "star", "glow"});
        fail(path, "expected one of polygon, line, circle, ellipse, rect, star, glow");
    }
    const std::string k = kind;
    const std::string gpath = path + "/" + k;
    float alpha = s.contains("alpha") ? std::clamp(number(s["alpha"], path + "/alpha"), 0.0f, 1.0f) : 1.0f;

    if (k == "glow") {
        check_keys(s, path, {"glow", "color", "alpha"});
        auto g = numbers(s["glow"], gpath, 3, 4, "[x, y, r] or [x, y, rx, ry]");
        float rx = g[2], ry = g.size() == 4 ? g[3] : g[2];
        if (rx <= 0 || ry <= 0) fail(gpath, "radii must be above 0");
        if (!s.contains("color")) fail(path, "a glow needs a \"color\"");
        Paint p;
        p.a = colour(s["color"], path + "/color");
        P c = f.map(g[0], g[1]);
        // At least half a pixel, so a tiny glow still leaves a mark and glow_mask has a usable
        // divisor.
        float prx = std::max(0.5f, f.len(rx)), pry = std::max(0.5f, f.len(ry));
        Bounds b;
        b.add({c.x - prx, c.y - pry}); b.add({c.x + prx, c.y + pry});
        Box box = b.clip(1, cv.width(), cv.height());
        if (box.empty()) return;
        cv.glow_mask(box, c, prx, pry);
        cv.composite(box, p, b, alpha);
        return;
    }

    check_keys(s, path, {kind, "fill", "stroke", "width", "alpha", "halo", "angle"});
    std::vector<P> pts;
    bool closed = true;
    if (k == "polygon") {
        pts = point_list(s[k], gpath, f, 3);
    } else if (k == "line") {
        pts = point_list(s[k], gpath, f, 2);
        closed = false;
        if (s.contains("fill")) fail(path + "/fill", "a line has no fill; give it a \"stroke\"");
        if (!s.contains("stroke")) fail(path, "a line needs a \"stroke\"");
    } else if (k == "circle") {
        auto c = numbers(s[k], gpath, 3, 3, "[x, y, r]");
        if (c[2] <= 0) fail(gpath + "/2", "expected a radius above 0");
        pts = ellipse_points(f, c[0], c[1], c[2], c[2]);
    } else if (k == "ellipse") {
        auto c = numbers(s[k], gpath, 4, 4, "[x, y, rx, ry]");
        if (c[2] <= 0 || c[3] <= 0) fail(gpath, "radii must be above 0");
        pts = ellipse_points(f, c[0], c[1], c[2], c[3]);
    } else if (k == "rect") {
        auto c = numbers(s[k], gpath, 4, 5, "[x, y, w, h] or [x, y, w, h, corner radius]");
        if (c[2] <= 0 || c[3] <= 0) fail(gpath, "width and height must be above 0");
        pts = rect_points(f, c[0], c[1], c[2], c[3], c.size() == 5 ? c[4] : 0.0f);
    } else {  // star
        auto c = numbers(s[k], gpath, 5, 5, "[x, y, outer radius, inner radius, points]");
        // The range is tested before the cast because converting an out-of-range float to int is
        // undefined. Comparing back with c[4] then rejects fractions such as 5.5.
        int n = c[4] >= 2 && c[4] <= 360 ? int(c[4]) : 0;
        if (c[2] <= 0 || c[3] <= 0 || n < 2 || float(n) != c[4]) fail(gpath, "expected radii above 0 and a whole number of 2 to 360 points");
        // Outer and inner points alternate, starting with an outer one straight up. Five points
        // make 10 corners, 36 degrees apart.
        for (int i = 0; i < 2 * n; ++i) {
            float t = 1.5707963f + 3.14159265f * float(i) / float(n);
            float r = i % 2 ? c[3] : c[2];
            pts.push_back(f.map(c[0] + r * std::cos(t), c[1] + r * std::sin(t)));
        }
    }
    if (s.contains("angle")) {
        // Turns the shape about its own centre, counter-clockwise; handy for tilted parts.
        float a = number(s["angle"], path + "/angle") * 0.017453292f;
        // The turning centre is the middle of the bounding box, which for an uneven polygon is not
        // its centre of mass.
        Bounds b;
        for (P p : pts) b.add(p);
        P c{(b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f};
        float ca = std::cos(a), sa = std::sin(a);
        for (P& p : pts) {
            float dx = p.x - c.x, dy = p.y - c.y;  // y down on the canvas, so flip the sense
            // At 90 degrees a point one pixel right of the centre (dx = 1, dy = 0) moves to one
            // pixel above it, which is counter-clockwise on screen.
            p = {c.x + dx * ca + dy * sa, c.y - dx * sa + dy * ca};
        }
    }
    // Measured after the turn, so gradients stay level with the canvas and span the turned shape.
    // Stroke width is not included; paint beyond the outline takes the gradient's end colour.
    Bounds area;
    for (P p : pts) area.add(p);

    bool has_stroke = s.contains("stroke");
    Paint stroke_paint, fill_paint;
    if (has_stroke) stroke_paint = paint(s["stroke"], path + "/stroke", f);
    bool has_fill = s.contains("fill");
    if (has_fill) fill_paint = paint(s["fill"], path + "/fill", f);
    if (!has_fill && !has_stroke) fail(path, "expected a \"fill\" or a \"stroke\"");
    float width = 0;
    if (has_stroke) {
        if (!s.contains("width")) fail(path, "a stroke needs a \"width\"");
        width = positive(s["width"], path + "/width");
    } else if (s.contains("width")) {
        fail(path + "/width", "a width only goes with a \"stroke\"");
    }
    // Half the width lies on either side of the outline. Without a stroke it is 0, so a halo
    // starts at the outline itself.
    float hw = f.len(width) * 0.5f;

    // Halo: a soft glow around the outline, drawn under the shape.
    if (s.contains("halo")) {
        const json& h = s["halo"];
        const std::string hpath = path + "/halo";
        float reach = 0, halo_alpha = 0.6f;
        // Without its own colour a halo takes the stroke's paint, or the fill's if there is no
        // stroke, gradients included.
        Paint hp = has_stroke ? stroke_paint : fill_paint;
        if (h.is_number()) {
            reach = positive(h, hpath);
        } else if (h.is_object()) {
            check_keys(h, hpath, {"width", "color", "alpha"});
            if (!h.contains("width")) fail(hpath, "a halo needs a \"width\"");
            reach = positive(h["width"], hpath + "/width");
            if (h.contains("color")) hp = paint(h["color"], hpath + "/color", f);
            if (h.contains("alpha")) halo_alpha = std::clamp(number(h["alpha"], hpath + "/alpha"), 0.0f, 1.0f);
        } else {
            fail(hpath, "expected a width or {\"width\": .., \"color\": .., \"alpha\": ..}");
        }
        // At least one pixel, because halo_mask divides by it.
        float preach = std::max(1.0f, f.len(reach));
        Box box = area.clip(hw + preach + 1, cv.width(), cv.height());
        if (!box.empty()) {
            cv.distance_field(pts, closed, box, hw + preach);
            cv.halo_mask(box, hw, preach);
            cv.composite(box, hp, area, alpha * halo_alpha);
        }
    }
    if (has_fill) {
        Box box = area.clip(1, cv.width(), cv.height());
        if (!box.empty()) {
            cv.fill_mask({pts}, box);
            cv.composite(box, fill_paint, area, alpha);
        }
    }
    if (has_stroke) {
        Box box = area.clip(hw + 1, cv.width(), cv.height());
        if (!box.empty()) {
            // The halo's distances cannot be reused: they were laid out for its larger box, and
            // dist_at would read the wrong pixels with this one.
            cv.distance_field(pts, closed, box, hw + 1);
            cv.stroke_mask(box, hw);
            cv.composite(box, stroke_paint, area, alpha);
        }
    }
}

}  // namespace

namespace {

/// Checks a description and, when `draw`, rasterises it; otherwise the canvas is empty, every
/// shape is still read and checked, and nothing is drawn.
Art build_art(const std::string& name, const json& def, float pixels_per_unit, bool draw) {
    if (!std::isfinite(pixels_per_unit) || pixels_per_unit <= 0)
        throw std::runtime_error("pixels per unit must be above 0");
    if (!def.is_object()) fail("", "expected an object with \"size\" and \"shapes\"");
    check_keys(def, "", {"size", "space", "shapes"});
    if (!def.contains("size")) fail("size", "missing; expected [width, height]");
    auto size = numbers(def["size"], "size", 2, 2, "[width, height]");
    if (size[0] <= 0 || size[1] <= 0) fail("size", "width and height must be above 0");
    if (def.contains("space")) {
        const json& sp = def["space"];
        if (!sp.is_string() || (sp != "world" && sp != "ui")) fail("space", "expected \"world\" or \"ui\"");
    }
    if (!def.contains("shapes") || !def["shapes"].is_array()) fail("shapes", "expected a list of shapes");

    float scale = pixels_per_unit;
    float longest = std::max(size[0], size[1]) * scale;
    if (longest > kMaxSide) scale *= kMaxSide / longest;
    // Very thin art still gets one pixel, and rounding cannot push a side past the limit.
    int w = std::clamp(int(std::lround(size[0] * scale)), 1, kMaxSide);
    int h = std::clamp(int(std::lround(size[1] * scale)), 1, kMaxSide);
    // Scales are taken from the rounded pixel size, so the art spans the canvas exactly from edge
    // to edge.
    Frame f{size[0] * 0.5f, size[1] * 0.5f, float(w) / size[0], float(h) / size[1]};

    // A canvas without pixels clips every shape away after its checks.
    Canvas cv(draw ? w : 0, draw ? h : 0);
    const json& shapes = def["shapes"];
    // List order is paint order: later shapes cover earlier ones.
    for (size_t i = 0; i < shapes.size(); ++i) draw_shape(cv, shapes[i], "shapes/" + std::to_string(i), f);
    // The drawn size stays in the description's own units, whatever density or size limit the
    // picture was made with.
    return Art{name, draw ? cv.to_image() : Image{}, Vec2{size[0], size[1]}};
}

}  // namespace

Art rasterize_art(const std::string& name, const json& def, float pixels_per_unit) {
    return build_art(name, def, pixels_per_unit, true);
}

Art check_art(const std::string& name, const json& def) {
    // The coarsest density keeps the outlines' point counts small; the checks do not depend on it.
    return build_art(name, def, 0.05f, false);
}

}  // namespace engine
