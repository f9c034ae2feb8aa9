#include "engine/physics/contact_solver.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// A layer's grid has at most this many cells a side, and about two cells an item in all: more
// cells than items would cost more to clear and sum than they save in queries.
constexpr int kGridMaxSide = 256;
constexpr size_t kGridCellsPerItem = 2;
// Places of a row's run of cells a query reads without a loop (see query_grid).
constexpr uint32_t kRowRun = 4;

// Up to this many queriers (the ship against the enemies), a straight scan of the other
// layer is cheaper than building its grid.
constexpr size_t kScanMaxQueriers = 4;

// A swept layer meets at most this many colliders: a few in each layer it meets.
constexpr size_t kMaxSweepQueries = kMaxLayers * kScanMaxQueriers;

// A layer is swept rather than filed when it holds at least this fraction of all proxies: its
// members are tested four at a time as a pass goes by, cheaper than filing and scanning them.
constexpr size_t kSweepShare = 8;

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Which cell along one axis a coordinate falls in, clamped to the grid. Truncation equals floor
// once negatives are clamped, and the comparisons are written so NaN and infinities clamp too
// instead of reaching an undefined float-to-int cast. It never decreases as the coordinate
// grows, which is all the queries rely on.
inline int cell_coord(float world, float origin, float inverse_cell, int count) {
    const float c = (world - origin) * inverse_cell;
    if (!(c >= 0.0f)) return 0;
    if (c >= float(count)) return count - 1;
    return int(c);
}

// Buffers whose size is their room: twice what is needed whenever they must grow, so a frame
// a little busier than any before does not allocate again.
template <typename T>
void make_room(std::vector<T>& v, size_t needed) {
    if (v.size() < needed) v.resize(2 * needed);
}

// Non-short-circuit: whether a nearby bullet's box meets ours is close to a coin flip, so
// a branch per comparison would mispredict constantly.
inline bool bounds_meet(const auto& a, const auto& b) {
    return (a.min_x <= b.max_x) & (b.min_x <= a.max_x) & (a.min_y <= b.max_y) & (b.min_y <= a.max_y);
}

// bounds_meet against one fixed query box, for many boxes. With SSE2 the four comparisons
// run side by side: a box's mins against the query's maxes, its maxes against the query's
// mins. The infinite lanes always pass unless the box's own value is NaN, which fails either way.
template <typename Box>
class BoundsTestOf {
public:
    explicit BoundsTestOf(const Box& q)
#if defined(__SSE2__)
        : upper_(_mm_setr_ps(q.max_x, q.max_y, kInf, kInf)), lower_(_mm_setr_ps(-kInf, -kInf, q.min_x, q.min_y)) {}
    bool operator()(const Box& b) const {
        static_assert(sizeof(Box) == 4 * sizeof(float), "a box loads as one vector");
        const __m128 v = _mm_loadu_ps(&b.min_x);
        return _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(v, upper_), _mm_cmpge_ps(v, lower_))) == 0xF;
    }
private:
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    __m128 upper_, lower_;
#else
        : q_(q) {}
    bool operator()(const Box& b) const { return bounds_meet(q_, b); }
private:
    Box q_;
#endif
};

bool box_box(const ContactProxy& a, const ContactProxy& b) {
    // Separating axes are the two boxes' own axes. In 2D the relative rotation has only two
    // distinct entries, |cos| and |sin| of the angle between the boxes, shared by all four tests.
    const Vec2 d = b.center - a.center;
    const Vec2 ay{-a.axis.y, a.axis.x}, by{-b.axis.y, b.axis.x};
    const float c = std::fabs(dot(a.axis, b.axis));
    const float s = std::fabs(dot(a.axis, by));
    const bool on_ax = std::fabs(dot(d, a.axis)) <= a.half.x + b.half.x * c + b.half.y * s;
    const bool on_ay = std::fabs(dot(d, ay)) <= a.half.y + b.half.x * s + b.half.y * c;
    const bool on_bx = std::fabs(dot(d, b.axis)) <= b.half.x + a.half.x * c + a.half.y * s;
    const bool on_by = std::fabs(dot(d, by)) <= b.half.y + a.half.x * s + a.half.y * c;
    return on_ax & on_ay & on_bx & on_by;
}

bool circle_circle(const ContactProxy& a, const ContactProxy& b) {
    const Vec2 d = b.center - a.center;
    const float r = a.half.x + b.half.x;
    return dot(d, d) <= r * r;
}

bool circle_box(const ContactProxy& circle, const ContactProxy& box) {
    const Vec2 d = circle.center - box.center;
    const float lx = dot(d, box.axis);
    const float ly = box.axis.x * d.y - box.axis.y * d.x;
    const float ex = lx - std::clamp(lx, -box.half.x, box.half.x);
    const float ey = ly - std::clamp(ly, -box.half.y, box.half.y);
    const float r = circle.half.x;
    return ex * ex + ey * ey <= r * r;
}

bool shapes_overlap(const ContactProxy& a, const ContactProxy& b) {
    using K = ColliderShape::Kind;
    if (a.kind == K::Box && b.kind == K::Box) return box_box(a, b);
    if (a.kind == K::Circle && b.kind == K::Circle) return circle_circle(a, b);
    return a.kind == K::Circle ? circle_box(a, b) : circle_box(b, a);
}

// A circle is bounded like an unrotated box of its radius (its rotation and half.y mean nothing).
struct Extent { float min_x, min_y, max_x, max_y; };
inline Extent extent_of(const ContactProxy& p) {
    const bool box = p.kind == ColliderShape::Kind::Box;
    const float c = std::fabs(p.axis.x), s = std::fabs(p.axis.y);
    const float ex = box ? p.half.x * c + p.half.y * s : p.half.x;
    const float ey = box ? p.half.x * s + p.half.y * c : p.half.x;
    return {p.center.x - ex, p.center.y - ey, p.center.x + ex, p.center.y + ey};
}

}  // namespace

bool overlaps(const ContactProxy& a, const ContactProxy& b) {
    // Far out (a float's step there is a whole unit or more) the shape tests and the bounds round
    // differently, so shapes may touch by rounding while their bounds stay a step apart. The
    // bounds decide, as they do in the solver, so it and this test always agree.
    return shapes_overlap(a, b) && bounds_meet(extent_of(a), extent_of(b));
}

namespace {

#if defined(__SSE2__)
// How many of four lanes a mask selects.
constexpr uint8_t kBitsSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// Four consecutive proxies, one per lane. Two loads a proxy carry everything the bounds need:
// layer and kind with the centre and half width, then the half height with the axis.
struct Group4 {
    __m128i layer_kind;  ///< layer in the low byte, kind in the next; the rest is padding
    __m128 cx, cy, hx, hy, ax, ay;
    /// Lanes whose proxy is on the given layer, as four bits.
    unsigned on_layer(__m128i layer) const {
        const __m128i l = _mm_and_si128(layer_kind, _mm_set1_epi32(0xFF));
        return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(l, layer))));
    }
};
// Whether layer and kind share the word before the centre, with the half size and axis right
// after it, so a proxy loads as two vectors. Laid out any other way, its fields are read one by one.
constexpr bool kProxyLoadsAsTwoVectors =
    offsetof(ContactProxy, kind) == offsetof(ContactProxy, layer) + 1 &&
    offsetof(ContactProxy, center) == offsetof(ContactProxy, layer) + 4 &&
    offsetof(ContactProxy, half) == offsetof(ContactProxy, center) + 2 * sizeof(float) &&
    offsetof(ContactProxy, axis) == offsetof(ContactProxy, half) + 2 * sizeof(float) &&
    sizeof(ContactProxy) >= offsetof(ContactProxy, axis) + 3 * sizeof(float);
static_assert(sizeof(Vec2) == 2 * sizeof(float), "a Vec2 loads as eight bytes");

// x and y of one Vec2 field of four proxies, as two vectors.
inline void lanes_of_field(const Vec2& v0, const Vec2& v1, const Vec2& v2, const Vec2& v3, __m128& x, __m128& y) {
    const auto load = [](const Vec2& v) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v))); };
    const __m128 v01 = _mm_unpacklo_ps(load(v0), load(v1)), v23 = _mm_unpacklo_ps(load(v2), load(v3));
    x = _mm_movelh_ps(v01, v23);
    y = _mm_movehl_ps(v23, v01);
}

inline Group4 load_group(const ContactProxy& p0, const ContactProxy& p1, const ContactProxy& p2, const ContactProxy& p3) {
    if constexpr (kProxyLoadsAsTwoVectors) {
        const auto at = [](const ContactProxy& q, size_t offset) {
            return _mm_loadu_ps(reinterpret_cast<const float*>(reinterpret_cast<const char*>(&q) + offset));
        };
        constexpr size_t kFirst = offsetof(ContactProxy, layer), kSecond = offsetof(ContactProxy, half) + sizeof(float);
        __m128 lk = at(p0, kFirst), cx = at(p1, kFirst), cy = at(p2, kFirst), hx = at(p3, kFirst);
        _MM_TRANSPOSE4_PS(lk, cx, cy, hx);
        __m128 hy = at(p0, kSecond), ax = at(p1, kSecond), ay = at(p2, kSecond), rest = at(p3, kSecond);
        _MM_TRANSPOSE4_PS(hy, ax, ay, rest);
        return {_mm_castps_si128(lk), cx, cy, hx, hy, ax, ay};
    } else {
        const auto layer_kind = [](const ContactProxy& q) { return int(q.layer) | int(q.kind) << 8; };
        Group4 g;
        g.layer_kind = _mm_setr_epi32(layer_kind(p0), layer_kind(p1), layer_kind(p2), layer_kind(p3));
        lanes_of_field(p0.center, p1.center, p2.center, p3.center, g.cx, g.cy);
        lanes_of_field(p0.half, p1.half, p2.half, p3.half, g.hx, g.hy);
        lanes_of_field(p0.axis, p1.axis, p2.axis, p3.axis, g.ax, g.ay);
        return g;
    }
}
inline Group4 load_group(const ContactProxy* p) { return load_group(p[0], p[1], p[2], p[3]); }

// Lanes whose proxy is a box, as four bits.
inline unsigned boxes_of(const Group4& g) {
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_and_si128(g.layer_kind, _mm_set1_epi32(0xFF00)), _mm_setzero_si128()))));
}

// box_box of four pairs of boxes, one pair per lane: the same operations in the same order,
// so the same answers to the bit.
inline unsigned box_box4(const Group4& a, const Group4& b) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), sign = _mm_set1_ps(-0.0f);
    const auto size_of = [&](__m128 v) { return _mm_and_ps(v, magnitude); };
    const auto dot = [](__m128 x0, __m128 y0, __m128 x1, __m128 y1) { return _mm_add_ps(_mm_mul_ps(x0, x1), _mm_mul_ps(y0, y1)); };
    const auto sum = [](__m128 h, __m128 u, __m128 p, __m128 v, __m128 q) {
        return _mm_add_ps(_mm_add_ps(h, _mm_mul_ps(u, p)), _mm_mul_ps(v, q));
    };
    const __m128 dx = _mm_sub_ps(b.cx, a.cx), dy = _mm_sub_ps(b.cy, a.cy);
    const __m128 a_perp_x = _mm_xor_ps(a.ay, sign), a_perp_y = a.ax;
    const __m128 b_perp_x = _mm_xor_ps(b.ay, sign), b_perp_y = b.ax;
    const __m128 c = size_of(dot(a.ax, a.ay, b.ax, b.ay));
    const __m128 s = size_of(dot(a.ax, a.ay, b_perp_x, b_perp_y));
    const __m128 on_ax = _mm_cmple_ps(size_of(dot(dx, dy, a.ax, a.ay)), sum(a.hx, b.hx, c, b.hy, s));
    const __m128 on_ay = _mm_cmple_ps(size_of(dot(dx, dy, a_perp_x, a_perp_y)), sum(a.hy, b.hx, s, b.hy, c));
    const __m128 on_bx = _mm_cmple_ps(size_of(dot(dx, dy, b.ax, b.ay)), sum(b.hx, a.hx, c, a.hy, s));
    const __m128 on_by = _mm_cmple_ps(size_of(dot(dx, dy, b_perp_x, b_perp_y)), sum(b.hy, a.hx, s, a.hy, c));
    return unsigned(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(on_ax, on_ay), _mm_and_ps(on_bx, on_by))));
}

// The bounds of four proxies, one per lane: the same operations in the same order as
// extent_of, so the same bounds to the bit, for fewer instructions a proxy.
struct Extent4 { __m128 min_x, min_y, max_x, max_y; };
inline Extent4 extent4_of(const Group4& g) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 c = _mm_and_ps(g.ax, magnitude), s = _mm_and_ps(g.ay, magnitude);
    const __m128 box = _mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_and_si128(g.layer_kind, _mm_set1_epi32(0xFF00)), _mm_setzero_si128()));
    // Volleys are of one kind, so four neighbours usually are too and take the short way.
    const int boxes = _mm_movemask_ps(box);
    __m128 ex = g.hx, ey = g.hx;
    if (boxes != 0) {
        const __m128 box_ex = _mm_add_ps(_mm_mul_ps(g.hx, c), _mm_mul_ps(g.hy, s));
        const __m128 box_ey = _mm_add_ps(_mm_mul_ps(g.hx, s), _mm_mul_ps(g.hy, c));
        if (boxes == 0xF) {
            ex = box_ex;
            ey = box_ey;
        } else {
            ex = _mm_or_ps(_mm_and_ps(box, box_ex), _mm_andnot_ps(box, g.hx));
            ey = _mm_or_ps(_mm_and_ps(box, box_ey), _mm_andnot_ps(box, g.hx));
        }
    }
    return {_mm_sub_ps(g.cx, ex), _mm_sub_ps(g.cy, ey), _mm_add_ps(g.cx, ex), _mm_add_ps(g.cy, ey)};
}
#endif

}  // namespace

void ContactSolver::clear() {
    pairs_.clear();
    prev_.clear();
}

namespace {

// The cells of a box's two corners in a grid, and whether all four of its sides are finite.
// With SSE2 all four coordinates are found at once, by the same operations as cell_coord: the
// clamps to zero and to the last cell catch NaN and infinities the same way.
struct CornerCells { int x0, y0, x1, y1; bool finite; };
class CornerCellsOf {
public:
    template <typename Grid>
    explicit CornerCellsOf(const Grid& g)
#if defined(__SSE2__)
        : origin_(_mm_setr_ps(g.origin_x, g.origin_y, g.origin_x, g.origin_y)), inverse_(_mm_set1_ps(g.inverse_cell)),
          last_(_mm_setr_ps(float(g.width - 1), float(g.height - 1), float(g.width - 1), float(g.height - 1))) {}
#else
        : ox_(g.origin_x), oy_(g.origin_y), inverse_(g.inverse_cell), width_(g.width), height_(g.height) {}
#endif
    template <typename Box>
    CornerCells operator()(const Box& b) const {
#if defined(__SSE2__)
        static_assert(sizeof(Box) == 4 * sizeof(float), "a box loads as one vector");
        const __m128 v = _mm_loadu_ps(&b.min_x);
        const __m128 c = _mm_mul_ps(_mm_sub_ps(v, origin_), inverse_);
        alignas(16) int k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), last_)));
        const bool finite = _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps())) == 0xF;
        return {k[0], k[1], k[2], k[3], finite};
#else
        const bool finite = std::isfinite(b.min_x) & std::isfinite(b.min_y) & std::isfinite(b.max_x) & std::isfinite(b.max_y);
        return {cell_coord(b.min_x, ox_, inverse_, width_), cell_coord(b.min_y, oy_, inverse_, height_),
                cell_coord(b.max_x, ox_, inverse_, width_), cell_coord(b.max_y, oy_, inverse_, height_), finite};
#endif
    }
private:
#if defined(__SSE2__)
    __m128 origin_, inverse_, last_;
#else
    float ox_, oy_, inverse_;
    int width_, height_;
#endif
};

}  // namespace

void ContactSolver::build_grid(int layer) {
    Grid& g = grids_[layer];
    g.built = true;
    const std::span<const Item> items = items_[layer].view();
    constexpr float kInf = std::numeric_limits<float>::infinity();

    // The cells are sized from the layer itself: a cell as wide as its items, so nearly every
    // item lies in one to four cells, but no wider than twice their mean size, so one laser
    // across the field does not make every cell hold everything.
    float lo_x = kInf, lo_y = kInf, hi_x = -kInf, hi_y = -kInf, size_sum = 0, size_max = 0;
    uint32_t finite = 0;
    for (const Item& it : items) {
        const Bounds& b = it.bounds;
        const float size = std::max(b.max_x - b.min_x, b.max_y - b.min_y);
        if (!(std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(size))) continue;
        lo_x = std::min(lo_x, b.min_x);
        lo_y = std::min(lo_y, b.min_y);
        hi_x = std::max(hi_x, b.min_x);
        hi_y = std::max(hi_y, b.min_y);
        size_sum += size;
        size_max = std::max(size_max, size);
        ++finite;
    }
    if (finite == 0) lo_x = lo_y = hi_x = hi_y = 0;
    const float span_x = hi_x - lo_x, span_y = hi_y - lo_y;
    float cell = finite ? std::min(size_max, 2 * size_sum / float(finite)) : 1.0f;
    const size_t most_cells = kGridCellsPerItem * items.size() + 16;
    cell = std::max({cell, span_x / float(kGridMaxSide), span_y / float(kGridMaxSide),
                     std::sqrt(span_x * span_y / float(most_cells))});
    if (!(cell > 0.0f) || !std::isfinite(cell)) cell = !(cell > 0.0f) ? 1.0f : std::numeric_limits<float>::max();
    g.origin_x = lo_x;
    g.origin_y = lo_y;
    g.inverse_cell = 1.0f / cell;
    g.width = cell_coord(hi_x, lo_x, g.inverse_cell, kGridMaxSide) + 1;
    g.height = cell_coord(hi_y, lo_y, g.inverse_cell, kGridMaxSide) + 1;
    const int cells = g.width * g.height;

    // Each item is filed once, in the cell of its low corner. One reaching more than one cell
    // past it on an axis, or lying at no finite place, goes to a short list every query reads.
    make_room(cell_of_, items.size());
    g.cell_start.assign(size_t(cells) + 1, 0);
    uint32_t* count = g.cell_start.data() + 1;  // count[c] becomes the start of cell c + 1
    // The loops below work in locals: what they write could otherwise be taken to change the grid.
    int reach_x = 0, reach_y = 0;
    const int width = g.width;
    uint32_t* cell_of = cell_of_.data();
    uint32_t oversize = 0;
    const CornerCellsOf corner_cells(g);
    for (size_t i = 0; i < items.size(); ++i) {
        const auto [x0, y0, x1, y1, finite] = corner_cells(items[i].bounds);
        const bool placed = finite & (x1 - x0 <= 1) & (y1 - y0 <= 1);
        if (!placed) {
            cell_of[i] = kOversize;
            ++oversize;
            continue;
        }
        reach_x = std::max(reach_x, x1 - x0);
        reach_y = std::max(reach_y, y1 - y0);
        const uint32_t c = uint32_t(y0 * width + x0);
        cell_of[i] = c;
        ++count[c];
    }
    g.reach_x = reach_x;
    g.reach_y = reach_y;
    for (int c = 1; c <= cells; ++c) g.cell_start[c] += g.cell_start[c - 1];

    // Items are copied into cell order, so a query reads each row of cells as one run.
    const uint32_t placed = g.cell_start[cells];
    // Each side of the bounds in an array of its own, so a query tests four places at once.
    for (auto* side : {&g.min_x, &g.min_y, &g.max_x, &g.max_y}) make_room(*side, placed + kRowRun);
    make_room(g.proxy, placed + kRowRun);
    make_room(g.oversize, oversize);
    g.oversize_count = oversize;
    cursor_.assign(g.cell_start.begin(), g.cell_start.end() - 1);
    Item* wide = g.oversize.data();
    float *min_x = g.min_x.data(), *min_y = g.min_y.data(), *max_x = g.max_x.data(), *max_y = g.max_y.data();
    uint32_t *proxy = g.proxy.data(), *cursor = cursor_.data();
    for (size_t i = 0; i < items.size(); ++i) {
        const uint32_t c = cell_of[i];
        if (c == kOversize) {
            *wide++ = items[i];
            continue;
        }
        const uint32_t at = cursor[c]++;
        const Bounds& b = items[i].bounds;
        min_x[at] = b.min_x;
        min_y[at] = b.min_y;
        max_x[at] = b.max_x;
        max_y[at] = b.max_y;
        proxy[at] = items[i].proxy;
    }
}

template <typename QueryAt>
void ContactSolver::query_grid(uint32_t count, QueryAt query_at, int layer, bool same_layer) {
    // Queries come in a batch, so everything about the grid is read and set up once.
    const Grid& g = grids_[layer];
    const CornerCellsOf corner_cells(g);
    const int width = g.width, reach_x = g.reach_x, reach_y = g.reach_y;
    const float *min_x = g.min_x.data(), *min_y = g.min_y.data(), *max_x = g.max_x.data(), *max_y = g.max_y.data();
    const uint32_t *proxy = g.proxy.data(), *cell_start = g.cell_start.data();
    const uint32_t placed = cell_start[size_t(width) * g.height], oversize_count = g.oversize_count;
    const Item* oversize = g.oversize.data();
    size_t total = bound_hits_count_;
    for (uint32_t at = 0; at < count; ++at) {
        // A copy, so the hits written below cannot be taken to change it.
        const Query query = query_at(at);
        const Item q = query.item;
        // An item meeting q has its high corner at or past q's low corner, so its low corner at
        // most reach cells before it; and its low corner at or before q's high one. Cells along a
        // row are adjacent, so each row of the query is one run of items. Items are filed once,
        // so none is met twice. The filter is branch-free: every item is written, the count
        // advances by 0 or 1.
        const CornerCells corners = corner_cells(q.bounds);
        const int x0 = std::max(corners.x0 - reach_x, 0), x1 = corners.x1;
        const int y0 = std::max(corners.y0 - reach_y, 0), y1 = corners.y1;
        make_room(bound_hits_, total + placed + oversize_count + 1);
        std::pair<uint32_t, uint32_t>* hits = bound_hits_.data() + total;
        size_t n = 0;
        // Within one layer every pair is seen from both sides; keep the one with q first. Items
        // in cells are numbered by their place there, the short list's after them.
        const uint32_t after = same_layer ? query.index + 1 : 0;
        const auto meets_at = [&](uint32_t k) {
            return (min_x[k] <= q.bounds.max_x) & (q.bounds.min_x <= max_x[k]) & (min_y[k] <= q.bounds.max_y) &
                   (q.bounds.min_y <= max_y[k]);
        };
#if defined(__SSE2__)
        const __m128 q_min_x = _mm_set1_ps(q.bounds.min_x), q_min_y = _mm_set1_ps(q.bounds.min_y);
        const __m128 q_max_x = _mm_set1_ps(q.bounds.max_x), q_max_y = _mm_set1_ps(q.bounds.max_y);
#endif
        if (x0 <= x1) {
            for (int cy = y0; cy <= y1; ++cy) {
                const uint32_t* row = cell_start + cy * width;
                const uint32_t end = row[x1 + 1], begin = std::min(std::max(row[x0], after), end);
                // A row's run is a few items long, and a loop over a count that varies that little
                // mispredicts its exit nearly every time. So the first kRowRun places are tested
                // whether or not they are in the run (the arrays are padded for it), and only a
                // longer run loops.
                static_assert(kRowRun == 4, "one vector of places, four places written");
                const unsigned in_run = (1u << std::min(end - begin, kRowRun)) - 1;
#if defined(__SSE2__)
                const __m128 meet = _mm_and_ps(
                    _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(min_x + begin), q_max_x), _mm_cmple_ps(q_min_x, _mm_loadu_ps(max_x + begin))),
                    _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(min_y + begin), q_max_y), _mm_cmple_ps(q_min_y, _mm_loadu_ps(max_y + begin))));
                const unsigned met = unsigned(_mm_movemask_ps(meet)) & in_run;
#else
                unsigned met = 0;
                for (uint32_t k = 0; k < kRowRun; ++k) met |= unsigned(meets_at(begin + k)) << k;
                met &= in_run;
#endif
                hits[n] = {q.proxy, proxy[begin]};
                n += met & 1;
                hits[n] = {q.proxy, proxy[begin + 1]};
                n += (met >> 1) & 1;
                hits[n] = {q.proxy, proxy[begin + 2]};
                n += (met >> 2) & 1;
                hits[n] = {q.proxy, proxy[begin + 3]};
                n += met >> 3;
                for (uint32_t k = begin + kRowRun; k < end; ++k) {
                    hits[n] = {q.proxy, proxy[k]};
                    n += meets_at(k);
                }
            }
        }
        if (oversize_count > 0) {
            const BoundsTestOf<Bounds> meets(q.bounds);
            for (uint32_t k = 0; k < oversize_count; ++k) {
                hits[n] = {q.proxy, oversize[k].proxy};
                n += (placed + k >= after) & meets(oversize[k].bounds);
            }
        }
        total += n;
    }
    bound_hits_count_ = total;
}

void ContactSolver::sweep(const Item& q, int layer) {
    // A layer met by only a few others (the ship against the enemies) is swept whole against
    // each of them: no grid to build, and the bounds test is the entire cost per item.
    const std::span<const Item> items = items_[layer].view();
    make_room(bound_hits_, bound_hits_count_ + items.size() + 1);
    std::pair<uint32_t, uint32_t>* hits = bound_hits_.data() + bound_hits_count_;
    const BoundsTestOf<Bounds> meets(q.bounds);
    size_t n = 0;
    for (const Item& it : items) {
        hits[n] = {q.proxy, it.proxy};
        n += meets(it.bounds);
    }
    bound_hits_count_ += n;
}

namespace {

// LSD radix sort by the bytes of key(element) that vary (least significant first), counting
// every digit in one read. Returns whichever of the two buffers holds the result.
template <typename T, typename Key>
T* radix_sort(T* from, T* to, size_t n, uint64_t vary, std::array<std::array<uint32_t, 256>, 8>& counts, Key key) {
    std::array<int, 8> shifts;
    int used = 0;
    for (int shift = 0; shift < 64; shift += 8)
        if ((vary >> shift) & 0xFF) shifts[used++] = shift;
    for (int d = 0; d < used; ++d) counts[d].fill(0);
    for (size_t k = 0; k < n; ++k) {
        const uint64_t v = key(from[k]);
        for (int d = 0; d < used; ++d) ++counts[d][(v >> shifts[d]) & 0xFF];
    }
    for (int d = 0; d < used; ++d) {
        uint32_t sum = 0;
        for (uint32_t& c : counts[d]) sum += std::exchange(c, sum);
        const int shift = shifts[d];
        for (size_t k = 0; k < n; ++k) to[counts[d][(key(from[k]) >> shift) & 0xFF]++] = from[k];
        std::swap(from, to);
    }
    return from;
}

// Up to 30 varying bits of a word sort in three digits of up to ten bits instead of four bytes
// once a list is long enough that a pass over it costs more than the larger counts.
constexpr size_t kWideDigitsFrom = 256;
constexpr int kMostWideBits = 30;

// LSD radix sort of words by their low `bits` bits (more than 16, at most kMostWideBits), in
// three digits, all counted in one read. counts has room for 3 << 10 entries. Returns whichever
// of the two buffers holds the result.
uint64_t* radix_sort_wide(uint64_t* from, uint64_t* to, size_t n, int bits, uint32_t* counts) {
    const int w0 = (bits + 2) / 3, w1 = (bits - w0 + 1) / 2, w2 = bits - w0 - w1;
    const int s1 = w0, s2 = w0 + w1;
    const uint64_t m0 = (uint64_t(1) << w0) - 1, m1 = (uint64_t(1) << w1) - 1, m2 = (uint64_t(1) << w2) - 1;
    uint32_t *c0 = counts, *c1 = c0 + (m0 + 1), *c2 = c1 + (m1 + 1);
    std::fill(counts, c2 + m2 + 1, 0u);
    for (size_t k = 0; k < n; ++k) {
        const uint64_t v = from[k];
        ++c0[v & m0];
        ++c1[(v >> s1) & m1];
        ++c2[(v >> s2) & m2];
    }
    for (auto [c, m] : {std::pair{c0, m0}, std::pair{c1, m1}, std::pair{c2, m2}}) {
        uint32_t sum = 0;
        for (uint64_t d = 0; d <= m; ++d) sum += std::exchange(c[d], sum);
    }
    for (size_t k = 0; k < n; ++k) to[c0[from[k] & m0]++] = from[k];
    for (size_t k = 0; k < n; ++k) from[c1[(to[k] >> s1) & m1]++] = to[k];
    for (size_t k = 0; k < n; ++k) to[c2[(from[k] >> s2) & m2]++] = from[k];
    return to;
}

uint64_t low_bits(int count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

}  // namespace

ContactSolver::Sorted ContactSolver::sort_found() {
    // Small lists sort fastest by comparison. Large ones get an LSD radix sort: comparison
    // sorts mispredict on almost every step with data that changes each frame.
    const size_t n = found_count_;
    Pair* pairs = found_.data();
    if (n < 64) {
        std::sort(pairs, pairs + n);
        return {pairs};
    }
    if (sort_scratch_.size() < n) sort_scratch_.resize(found_.size());
    // Bits above the highest one that differs anywhere are the same in every key, so they
    // cannot change the order. Real handles vary in a few low bytes, and when both halves'
    // varying bits fit in one word together, the pairs sort as single words.
    uint64_t vary_first = 0, vary_second = 0;
    for (size_t k = 0; k < n; ++k) {
        vary_first |= pairs[k].first ^ pairs[0].first;
        vary_second |= pairs[k].second ^ pairs[0].second;
    }
    const int first_bits = std::bit_width(vary_first), second_bits = std::bit_width(vary_second);
    if (first_bits + second_bits > 64) {
        // Both halves as they are: all of b's varying bytes, then all of a's.
        Pair* sorted = radix_sort(pairs, sort_scratch_.data(), n, vary_second, digit_count_,
                                  [](const Pair& p) { return p.second; });
        Pair* other = sorted == pairs ? sort_scratch_.data() : pairs;
        return {radix_sort(sorted, other, n, vary_first, digit_count_, [](const Pair& p) { return p.first; })};
    }
    const uint64_t first_mask = low_bits(first_bits), second_mask = low_bits(second_bits);
    if (words_.size() < 2 * n) words_.resize(2 * found_.size());
    uint64_t* words = words_.data();
    for (size_t k = 0; k < n; ++k)
        words[k] = (second_bits >= 64 ? 0 : (pairs[k].first & first_mask) << second_bits) | (pairs[k].second & second_mask);
    const uint64_t vary = (second_bits >= 64 ? 0 : vary_first << second_bits) | vary_second;
    const int bits = std::bit_width(vary);
    const uint64_t* sorted =
        n >= kWideDigitsFrom && bits > 24 && bits <= kMostWideBits
            ? radix_sort_wide(words, words + n, n, bits, wide_digit_count_.data())
            : radix_sort(words, words + n, n, vary, digit_count_, [](uint64_t w) { return w; });
    // The constant high bits come back from any one pair.
    Sorted result;
    result.words = sorted;
    result.first_high = pairs[0].first & ~first_mask;
    result.second_high = pairs[0].second & ~second_mask;
    result.second_mask = second_mask;
    result.second_bits = second_bits;
    return result;
}

void ContactSolver::Layer::make_room(size_t n) {
    if (n <= capacity) return;
    // Grow by at least half again, so a slowly growing storm does not reallocate each frame.
    capacity = uint32_t(std::max(n, size_t(capacity) + capacity / 2));
    items.reset(new Item[capacity]);
}

void ContactSolver::reserve(size_t proxies) {
    for (auto* v : {&pairs_, &prev_}) v->reserve(proxies);
    found_.resize(proxies);
    sort_scratch_.resize(proxies);
    words_.resize(2 * proxies);
    // Any layer may hold most of the colliders (a bullet storm is one layer).
    for (Layer& layer : items_) layer.make_room(proxies / 2);
    for (Grid& g : grids_) {
        g.cell_start.reserve(kGridCellsPerItem * (proxies / 2) + 17);
        for (auto* side : {&g.min_x, &g.min_y, &g.max_x, &g.max_y}) side->reserve(proxies / 2);
        g.proxy.reserve(proxies / 2);
    }
    sweep_queries_.reserve(kMaxLayers * kScanMaxQueriers);
    make_room(bound_hits_, proxies / 8);
    cell_of_.reserve(proxies);
    cursor_.reserve(kGridCellsPerItem * (proxies / 2) + 17);
}

namespace {

// Which layer each layer number is filed under in one pass over the proxies, or nowhere.
constexpr uint8_t kNowhere = kMaxLayers;
using Filing = std::array<uint8_t, 256>;
static_assert(kMaxLayers <= 256, "layer numbers are bytes");

Filing filing_of(std::bitset<kMaxLayers> layers) {
    Filing f;
    f.fill(kNowhere);
    for (int l = 0; l < kMaxLayers; ++l)
        if (layers.test(l)) f[l] = uint8_t(l);
    return f;
}



#if defined(__SSE2__)
// One sweep query's bounds, each side in all four lanes, made once per pass, not per proxy.
struct QueryLanes {
    __m128 min_x, min_y, max_x, max_y;
    uint32_t proxy;
};

// Which of four proxies' bounds meet the query's: the four comparisons of bounds_meet at once.
inline unsigned meet_mask(const Extent4& e, const QueryLanes& q) {
    return unsigned(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(_mm_cmple_ps(e.min_x, q.max_x), _mm_cmple_ps(q.min_x, e.max_x)),
                                               _mm_and_ps(_mm_cmple_ps(e.min_y, q.max_y), _mm_cmple_ps(q.min_y, e.max_y)))));
}

template <typename Query>
size_t lanes_of(std::span<const Query> queries, QueryLanes* lanes) {
    for (size_t k = 0; k < queries.size(); ++k) {
        const auto& b = queries[k].bounds;
        lanes[k] = {_mm_set1_ps(b.min_x), _mm_set1_ps(b.min_y), _mm_set1_ps(b.max_x), _mm_set1_ps(b.max_y), queries[k].proxy};
    }
    return queries.size();
}
#endif

}  // namespace

void ContactSolver::gather(std::span<const ContactProxy> proxies, std::bitset<kMaxLayers> layers, int storm) {
    // The storm layer, if any, is not filed: each of its members is tested against the sweep
    // queries as it goes by, and only the (query, member) pairs whose bounds meet are kept.
    constexpr uint8_t kStorm = kNowhere + 1;
    Filing file_under = filing_of(layers);
    if (storm >= 0) file_under[storm] = kStorm;
    // Every filed layer could hold every proxy, so each has room for all of them; nothing is
    // checked per item. The write positions live in locals, not in the layers.
    std::array<Item*, kMaxLayers> write{};
    for (int l = 0; l < kMaxLayers; ++l) {
        if (!layers.test(l)) continue;
        items_[l].make_room(proxies.size());
        write[l] = items_[l].items.get();
    }
    const auto file = [&](uint8_t l, uint32_t i, const Extent& e) {
        *write[l]++ = {{e.min_x, e.min_y, e.max_x, e.max_y}, i};
    };
    const std::span<const Item> queries = sweep_queries_;
    size_t hits = bound_hits_count_;
    uint32_t storm_size = 0;

    const uint32_t n = uint32_t(proxies.size());
    uint32_t i = 0;
#if defined(__SSE2__)
    QueryLanes lanes[kMaxSweepQueries];
    const size_t lane_count = lanes_of(queries, lanes);
    const QueryLanes only = lane_count > 0 ? lanes[0] : QueryLanes{};
    const __m128i storm_lanes = _mm_set1_epi32(storm);
    // Layer and kind of four proxies as one word, and that word for four storm boxes or circles.
    using K = ColliderShape::Kind;
    const auto layer_kinds = [](const ContactProxy* q) {
        const auto of = [](const ContactProxy& x) { return uint64_t(x.layer) | uint64_t(x.kind) << 8; };
        return of(q[0]) | of(q[1]) << 16 | of(q[2]) << 32 | of(q[3]) << 48;
    };
    const uint64_t four = 0x0001000100010001u;
    const uint64_t storm_boxes = four * (uint64_t(storm & 0xFF) | uint64_t(K::Box) << 8);
    const uint64_t storm_circles = four * (uint64_t(storm & 0xFF) | uint64_t(K::Circle) << 8);
    const bool have_storm = storm >= 0;
    for (; i + 4 <= n; i += 4) {
        const ContactProxy* p = proxies.data() + i;
        // Four storm members of one kind, the common case: only the centre, half size and (for
        // boxes) axis turn into lanes, each read by name, and nothing is filed.
        const uint64_t lk = layer_kinds(p);
        if (have_storm & ((lk == storm_boxes) | (lk == storm_circles))) {
            __m128 cx, cy, hx, hy;
            lanes_of_field(p[0].center, p[1].center, p[2].center, p[3].center, cx, cy);
            lanes_of_field(p[0].half, p[1].half, p[2].half, p[3].half, hx, hy);
            __m128 ex = hx, ey = hx;
            if (lk == storm_boxes) {
                // The same operations in the same order as extent4_of, so the same bounds to the bit.
                __m128 c, s;
                lanes_of_field(p[0].axis, p[1].axis, p[2].axis, p[3].axis, c, s);
                const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
                c = _mm_and_ps(c, magnitude);
                s = _mm_and_ps(s, magnitude);
                ex = _mm_add_ps(_mm_mul_ps(hx, c), _mm_mul_ps(hy, s));
                ey = _mm_add_ps(_mm_mul_ps(hx, s), _mm_mul_ps(hy, c));
            }
            const Extent4 e{_mm_sub_ps(cx, ex), _mm_sub_ps(cy, ey), _mm_add_ps(cx, ex), _mm_add_ps(cy, ey)};
            storm_size += 4;
            const auto keep = [&](const QueryLanes& q, unsigned m) {
                make_room(bound_hits_, hits + 4);
                for (uint32_t k = 0; k < 4; ++k) {
                    bound_hits_[hits] = {q.proxy, i + k};
                    hits += (m >> k) & 1;
                }
            };
            if (lane_count == 1) {
                if (const unsigned m = meet_mask(e, only)) keep(only, m);
            } else {
                for (size_t q = 0; q < lane_count; ++q)
                    if (const unsigned m = meet_mask(e, lanes[q])) keep(lanes[q], m);
            }
            continue;
        }
        // Everything else: colliders to file, with or without storm members among them.
        const Group4 g = load_group(p);
        const unsigned members = g.on_layer(storm_lanes);
        uint8_t l[4] = {kStorm, kStorm, kStorm, kStorm};
        if (members != 0xF) {
            for (int k = 0; k < 4; ++k) l[k] = file_under[p[k].layer];
            if (((l[0] ^ kNowhere) | (l[1] ^ kNowhere) | (l[2] ^ kNowhere) | (l[3] ^ kNowhere)) == 0) continue;
        }
        const Extent4 e = extent4_of(g);
        if (members != 0) {
            storm_size += kBitsSet[members];
            const auto keep = [&](const QueryLanes& q, unsigned m) {
                make_room(bound_hits_, hits + 4);
                for (uint32_t k = 0; k < 4; ++k) {
                    bound_hits_[hits] = {q.proxy, i + k};
                    hits += (m >> k) & 1;
                }
            };
            // One query (a single ship) is the usual case; its bounds then stay in registers.
            if (lane_count == 1) {
                if (const unsigned m = meet_mask(e, only) & members) keep(only, m);
            } else {
                for (size_t q = 0; q < lane_count; ++q)
                    if (const unsigned m = meet_mask(e, lanes[q]) & members) keep(lanes[q], m);
            }
            if (members == 0xF) continue;
        }
        __m128 b0 = e.min_x, b1 = e.min_y, b2 = e.max_x, b3 = e.max_y;
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);  // back to one proxy's min x, min y, max x, max y per vector
        const auto file4 = [&](uint32_t k, __m128 bounds) {
            if (l[k] >= kNowhere) return;
            Item* item = write[l[k]]++;
            _mm_storeu_ps(&item->bounds.min_x, bounds);
            item->proxy = i + k;
        };
        file4(0, b0);
        file4(1, b1);
        file4(2, b2);
        file4(3, b3);
    }
#endif
    for (; i < n; ++i) {
        const uint8_t l = file_under[proxies[i].layer];
        if (l == kNowhere) continue;
        const Extent e = extent_of(proxies[i]);
        if (l != kStorm) {
            file(l, i, e);
            continue;
        }
        ++storm_size;
        make_room(bound_hits_, hits + queries.size());
        for (const Item& query : queries) {
            bound_hits_[hits] = {query.proxy, i};
            hits += bounds_meet(query.bounds, e);
        }
    }
    for (int l = 0; l < kMaxLayers; ++l)
        if (layers.test(l)) items_[l].size = uint32_t(write[l] - items_[l].items.get());
    if (storm >= 0) swept_sizes_[storm] = storm_size;
    bound_hits_count_ = hits;
}

void ContactSolver::sweep_layers(std::span<const ContactProxy> proxies, std::bitset<kMaxLayers> layers) {
    size_t hits = bound_hits_count_;
    const auto room_for = [&](size_t more) {
        make_room(bound_hits_, hits + more);
    };
    const uint32_t n = uint32_t(proxies.size());
    for (int layer = 0; layer < kMaxLayers; ++layer) {
        if (!layers.test(layer)) continue;
        // The few colliders this layer meets, gathered already, are its queries.
        gather_sweep_queries(layer);
        const std::span<const Item> queries = sweep_queries_;
        std::array<uint8_t, 256> member{};
        member[layer] = 1;
        uint32_t size = 0;

        // Hits are (query proxy, member proxy) whose bounds meet; the overlap test comes after.
        uint32_t i = 0;
#if defined(__SSE2__)
        QueryLanes lanes[kMaxSweepQueries];
        const size_t lane_count = lanes_of(queries, lanes);
        const __m128i layer_lanes = _mm_set1_epi32(layer);
        for (; i + 4 <= n; i += 4) {
            const Group4 g = load_group(proxies.data() + i);
            const unsigned members = g.on_layer(layer_lanes);
            if (members == 0) continue;
            size += kBitsSet[members];
            const Extent4 e = extent4_of(g);
            for (size_t q = 0; q < lane_count; ++q) {
                const unsigned m = meet_mask(e, lanes[q]) & members;
                if (m == 0) continue;
                room_for(4);
                for (uint32_t k = 0; k < 4; ++k) {
                    bound_hits_[hits] = {lanes[q].proxy, i + k};
                    hits += (m >> k) & 1;
                }
            }
        }
#endif
        for (; i < n; ++i) {
            if (!member[proxies[i].layer]) continue;
            ++size;
            const Extent e = extent_of(proxies[i]);
            room_for(queries.size());
            for (const Item& query : queries) {
                bound_hits_[hits] = {query.proxy, i};
                hits += bounds_meet(query.bounds, e);
            }
        }
        swept_sizes_[layer] = size;
    }
    bound_hits_count_ = hits;
}

void ContactSolver::gather_sweep_queries(int layer) {
    sweep_queries_.clear();
    for (int other = 0; other < kMaxLayers; ++other)
        if (layers_.test(layer, other))
            for (const Item& q : items_[other].view()) sweep_queries_.push_back(q);
}

void ContactSolver::test_bound_hits(std::span<const ContactProxy> proxies) {
    // Every hit is written and the count advances only for a real overlap, so the narrow
    // phase has no branch on its outcome. Every hit's bounds met already: only shapes are tested.
    const size_t hits = bound_hits_count_;
    make_room(found_, found_count_ + hits);
    Pair* out = found_.data();
    size_t end = found_count_;
    const std::pair<uint32_t, uint32_t>* hit = bound_hits_.data();
    size_t h = 0;
#if defined(__SSE2__)
    // Boxes against boxes, the usual case, four pairs at a time.
    for (; h + 4 <= hits; h += 4) {
        const ContactProxy* a[4] = {&proxies[hit[h].first], &proxies[hit[h + 1].first], &proxies[hit[h + 2].first],
                                    &proxies[hit[h + 3].first]};
        const ContactProxy* b[4] = {&proxies[hit[h].second], &proxies[hit[h + 1].second], &proxies[hit[h + 2].second],
                                    &proxies[hit[h + 3].second]};
        const Group4 ga = load_group(*a[0], *a[1], *a[2], *a[3]), gb = load_group(*b[0], *b[1], *b[2], *b[3]);
        const bool all_boxes = (boxes_of(ga) & boxes_of(gb)) == 0xF;
        const unsigned met = all_boxes ? box_box4(ga, gb) : 0;
        for (int k = 0; k < 4; ++k) {
            out[end] = {std::min(a[k]->key, b[k]->key), std::max(a[k]->key, b[k]->key)};
            const bool overlap = all_boxes ? (met >> k) & 1 : shapes_overlap(*a[k], *b[k]);
            end += (a[k]->key != b[k]->key) & overlap;
        }
    }
#endif
    for (; h < hits; ++h) {
        const ContactProxy& a = proxies[hit[h].first];
        const ContactProxy& b = proxies[hit[h].second];
        out[end] = {std::min(a.key, b.key), std::max(a.key, b.key)};
        end += (a.key != b.key) & shapes_overlap(a, b);
    }
    found_count_ = end;
}

bool ContactSolver::predict_sweep_queries(std::span<const ContactProxy> proxies) {
    sweep_queries_.clear();
    for (const uint32_t i : predicted_queries_) {
        if (i >= proxies.size() || !layers_.test(predicted_layer_, proxies[i].layer)) return false;
        const Extent e = extent_of(proxies[i]);
        sweep_queries_.push_back({{e.min_x, e.min_y, e.max_x, e.max_y}, i});
    }
    return true;
}

bool ContactSolver::prediction_held(int storm) {
    // The colliders filed in the layers the storm meets must be the predicted ones exactly,
    // bounds and all. Both lists are in proxy order once sorted.
    held_queries_.clear();
    for (int other = 0; other < kMaxLayers; ++other)
        if (layers_.test(storm, other))
            for (const Item& q : items_[other].view()) held_queries_.push_back(q);
    if (held_queries_.size() != sweep_queries_.size()) return false;
    std::sort(held_queries_.begin(), held_queries_.end(), [](const Item& x, const Item& y) { return x.proxy < y.proxy; });
    for (size_t k = 0; k < held_queries_.size(); ++k) {
        const Item &held = held_queries_[k], &guess = sweep_queries_[k];
        if (held.proxy != guess.proxy || std::memcmp(&held.bounds, &guess.bounds, sizeof(Bounds)) != 0) return false;
    }
    return true;
}

void ContactSolver::update(std::span<const ContactProxy> proxies, std::vector<ContactEvent>& out) {
    // out keeps last update's events until they are written over (see merge_events).
    std::swap(pairs_, prev_);
    found_count_ = 0;
    bound_hits_count_ = 0;
    for (Layer& layer : items_) layer.size = 0;
    for (Grid& g : grids_) g.built = false;

    // Layers that interact with anything at all; the rest never need bounds or grids.
    std::bitset<kMaxLayers> live;
    for (int a = 0; a < kMaxLayers; ++a)
        for (int b = 0; b < kMaxLayers; ++b)
            if (layers_.test(a, b)) live.set(a);

    // A layer that only meets a few colliders (the ship against every enemy bullet) needs no
    // items or grid: it is swept against them in a pass of its own, once they are known.
    // Which layers those are is taken from the last update and checked before it is used,
    // so a wrong guess costs one more pass, never a pair.
    std::bitset<kMaxLayers> planned = sweep_plan_ & live;
    // A single storm layer is swept during the pass that files the others, against the
    // colliders that met it last update, read again at the same places. Whether those are
    // still exactly the colliders it meets is checked after the pass; if not, what the pass
    // found for it is dropped and it is swept again in a pass of its own.
    int storm = -1;
    if (planned.count() == 1 && predicted_layer_ >= 0 && planned.test(size_t(predicted_layer_)) &&
        predict_sweep_queries(proxies))
        storm = predicted_layer_;
    gather(proxies, live & ~planned, storm);
    std::bitset<kMaxLayers> swept;
    for (int l = 0; l < kMaxLayers; ++l) {
        if (!planned.test(l)) continue;
        bool ok = !layers_.test(l, l);
        for (int other = 0; other < kMaxLayers; ++other)
            if (other != l && layers_.test(l, other) && (planned.test(other) || items_[other].size > kScanMaxQueriers))
                ok = false;
        swept.set(l, ok);
    }
    std::bitset<kMaxLayers> to_sweep = swept;
    if (storm >= 0) {
        if (swept.test(size_t(storm)) && prediction_held(storm)) to_sweep.reset(size_t(storm));
        else bound_hits_count_ = 0;
    }
    if ((planned & ~swept).any()) gather(proxies, planned & ~swept);
    if (to_sweep.any()) sweep_layers(proxies, to_sweep);

    // Swept layers hold no items, so the walk below passes them by.
    for (int la = 0; la < kMaxLayers; ++la) {
        if (items_[la].size == 0) continue;
        for (int lb = la; lb < kMaxLayers; ++lb) {
            if (items_[lb].size == 0 || !layers_.test(la, lb)) continue;
            const bool same = la == lb;
            // Walk the smaller layer and look each one up in the larger layer's grid.
            int small = la, large = lb;
            if (items_[small].size > items_[large].size) std::swap(small, large);
            const std::span<const Item> queriers = items_[small].view();
            if (!same && queriers.size() <= kScanMaxQueriers && !grids_[large].built) {
                for (const Item& q : queriers) sweep(q, large);
                continue;
            }
            if (!grids_[large].built) build_grid(large);
            const Grid& g = grids_[large];
            if (same) {
                // Numbered as query_grid numbers them: the filed items, then the short list.
                const uint32_t placed = g.cell_start[size_t(g.width) * g.height];
                query_grid(placed, [&g](uint32_t q) {
                    return Query{{{g.min_x[q], g.min_y[q], g.max_x[q], g.max_y[q]}, g.proxy[q]}, q};
                }, large, true);
                query_grid(g.oversize_count, [&g, placed](uint32_t q) { return Query{g.oversize[q], placed + q}; }, large, true);
            } else {
                query_grid(uint32_t(queriers.size()), [queriers](uint32_t q) { return Query{queriers[q], 0}; }, large, false);
            }
        }
    }

    test_bound_hits(proxies);

    // Next update's plan: the layers whose every partner is a few. A sweep pass reads every
    // proxy, so it only pays for a layer holding a good share of them.
    std::array<uint32_t, kMaxLayers> sizes;
    for (int l = 0; l < kMaxLayers; ++l) sizes[l] = swept.test(l) ? swept_sizes_[l] : items_[l].size;
    sweep_plan_.reset();
    for (int l = 0; l < kMaxLayers; ++l) {
        if (!live.test(l) || layers_.test(l, l) || sizes[l] <= kScanMaxQueriers) continue;
        if (sizes[l] < proxies.size() / kSweepShare) continue;
        bool few_partners = true;
        for (int other = 0; other < kMaxLayers; ++other)
            if (layers_.test(l, other) && sizes[other] > kScanMaxQueriers) few_partners = false;
        sweep_plan_.set(l, few_partners);
    }

    // Where next update's storm layer, if there is one, will find its partners if nothing moves
    // in the list: at the same places as now.
    predicted_layer_ = -1;
    predicted_queries_.clear();
    if (sweep_plan_.count() == 1) {
        int l = 0;
        while (!sweep_plan_.test(size_t(l))) ++l;
        bool known = true;
        for (int other = 0; other < kMaxLayers; ++other) {
            if (!layers_.test(l, other)) continue;
            known &= !swept.test(size_t(other));
            for (const Item& q : items_[other].view()) predicted_queries_.push_back(q.proxy);
        }
        std::sort(predicted_queries_.begin(), predicted_queries_.end());
        if (known && predicted_queries_.size() <= kMaxSweepQueries) predicted_layer_ = l;
    }

    // Room for twice this frame's pairs, made now: a later, busier frame then finds it there.
    make_room(found_, 2 * found_count_);
    make_room(bound_hits_, 2 * bound_hits_count_);

    const Sorted sorted = sort_found();
    if (sorted.pairs) merge_events(found_count_, [&](size_t k) { return sorted.pairs[k]; }, out);
    else merge_events(found_count_, [&](size_t k) { return sorted.unpack(k); }, out);
}

template <typename PairAt>
void ContactSolver::merge_events(size_t n, PairAt pair_at, std::vector<ContactEvent>& out) {
    // Both lists are sorted, so one merge yields every event already in (a, b) order, and it
    // keeps this update's pairs as it goes. Only a repeated key (which callers should not send)
    // could produce the same pair twice; the repeat is passed over. Events are written in
    // place over whatever the list held: room for every pair beginning and ending, cut to size
    // after, so only room the list never had is cleared first.
    pairs_.resize(n);
    const size_t most = n + prev_.size();
    if (out.capacity() < most) out.reserve(2 * most);
    if (out.size() < most) out.resize(most);
    ContactEvent* e = out.data();
    Pair* kept = pairs_.data();
    const Pair *before = prev_.data(), *before_end = before + prev_.size();
    // Pairs compared without branches: whether a pair is before another is close to a coin flip
    // when many share their first key (a ship touching a volley).
    const auto less = [](const Pair& x, const Pair& y) {
        return (x.first < y.first) | ((x.first == y.first) & (x.second < y.second));
    };
    const auto same = [](const Pair& x, const Pair& y) { return (x.first == y.first) & (x.second == y.second); };
    Pair last{};
    for (size_t k = 0; k < n; ++k) {
        const Pair now = pair_at(k);
        if ((k > 0) & same(now, last)) continue;
        last = now;
        for (; before != before_end && less(*before, now); ++before)
            *e++ = {ContactEvent::Kind::End, before->first, before->second};
        // Most pairs persist from frame to frame.
        const bool stays = before != before_end && same(*before, now);
        *e++ = {stays ? ContactEvent::Kind::Stay : ContactEvent::Kind::Begin, now.first, now.second};
        before += stays;
        *kept++ = now;
    }
    for (; before != before_end; ++before) *e++ = {ContactEvent::Kind::End, before->first, before->second};
    pairs_.resize(size_t(kept - pairs_.data()));
    out.resize(size_t(e - out.data()));
}

}  // namespace engine
