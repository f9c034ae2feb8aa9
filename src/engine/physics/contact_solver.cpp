#include "engine/physics/contact_solver.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace engine {

namespace {

// The grid covers the playfield with some margin; anything outside lands in the border cells,
// which stays correct (clamping keeps overlapping ranges overlapping) but gets slower.
constexpr float kCellSize = 1.0f;
constexpr float kGridMinX = -8.0f;
constexpr float kGridMinY = -14.0f;
constexpr int kGridW = 16;
constexpr int kGridH = 28;
constexpr int kCells = kGridW * kGridH;
static_assert(kGridW <= 256 && kGridH <= 256, "cell coordinates are stored in bytes");

// Up to this many queriers (the ship against every enemy bullet), a straight scan of the other
// layer is cheaper than building its grid.
constexpr size_t kScanMaxQueriers = 4;

// 1 for boxes, 0 for circles, indexed by ColliderShape::Kind.
static_assert(int(ColliderShape::Kind::Box) == 0 && int(ColliderShape::Kind::Circle) == 1);
constexpr float kBoxWeight[2] = {1.0f, 0.0f};

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Truncation equals floor once negatives are clamped, and the comparisons are written so
// NaN and infinities clamp too instead of reaching an undefined float-to-int cast.
inline uint8_t cell_coord(float world, float origin, int count) {
    const float c = (world - origin) * (1.0f / kCellSize);
    if (!(c >= 0.0f)) return 0;
    if (c >= float(count)) return uint8_t(count - 1);
    return uint8_t(c);
}

// Non-short-circuit: whether a nearby bullet's box meets ours is close to a coin flip, so
// a branch per comparison would mispredict constantly.
inline bool bounds_meet(const auto& a, const auto& b) {
    return (a.min_x <= b.max_x) & (b.min_x <= a.max_x) & (a.min_y <= b.max_y) & (b.min_y <= a.max_y);
}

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

}  // namespace

bool overlaps(const ContactProxy& a, const ContactProxy& b) {
    using K = ColliderShape::Kind;
    if (a.kind == K::Box && b.kind == K::Box) return box_box(a, b);
    if (a.kind == K::Circle && b.kind == K::Circle) return circle_circle(a, b);
    return a.kind == K::Circle ? circle_box(a, b) : circle_box(b, a);
}

void ContactSolver::clear() {
    pairs_.clear();
    prev_.clear();
}

uint32_t ContactSolver::next_stamp() {
    if (++stamp_value_ == 0) {
        // Wrapped after four billion queries: old marks could collide, so wipe them.
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        stamp_value_ = 1;
    }
    return stamp_value_;
}

inline ContactSolver::CellRange ContactSolver::cells_of(const Bounds& b) {
    return {cell_coord(b.min_x, kGridMinX, kGridW), cell_coord(b.min_y, kGridMinY, kGridH),
            cell_coord(b.max_x, kGridMinX, kGridW), cell_coord(b.max_y, kGridMinY, kGridH)};
}

void ContactSolver::build_grid(int layer) {
    Grid& g = grids_[layer];
    g.built = true;
    const std::vector<Item>& items = items_[layer];
    ranges_.resize(items.size());

    // Counting sort into cells. Nearly every bullet covers one to four cells, and looping over
    // a varying count of them mispredicts constantly, so that case is unrolled to a fixed 2x2
    // whose unused corners add zero. The slack past the last cell keeps those corners in range.
    g.cell_start.assign(kCells + kGridW + 3, 0);
    uint32_t* count = g.cell_start.data() + 1;  // count[c] becomes the start of cell c + 1
    for (size_t i = 0; i < items.size(); ++i) {
        const CellRange r = ranges_[i] = cells_of(items[i].bounds);
        const int c = r.y0 * kGridW + r.x0;
        if (r.x1 - r.x0 <= 1 && r.y1 - r.y0 <= 1) {
            const uint32_t wide = r.x1 > r.x0, tall = r.y1 > r.y0;
            count[c] += 1;
            count[c + 1] += wide;
            count[c + kGridW] += tall;
            count[c + kGridW + 1] += wide & tall;
        } else {
            for (int cy = r.y0; cy <= r.y1; ++cy)
                for (int cx = r.x0; cx <= r.x1; ++cx) ++count[cy * kGridW + cx];
        }
    }
    for (int c = 1; c <= kCells; ++c) g.cell_start[c] += g.cell_start[c - 1];

    // Fill forwards through a copy of the starts. Corners an item does not cover write into
    // one spare entry past the end; the choice is a mask because a select compiles to a branch.
    const uint32_t total = g.cell_start[kCells];
    g.entries.resize(total + 1);
    cursor_.assign(g.cell_start.begin(), g.cell_start.end());
    uint32_t* entries = g.entries.data();
    uint32_t* cursor = cursor_.data();
    const auto place = [&](int cell, uint32_t on, uint32_t item) {
        const uint32_t at = cursor[cell];
        const uint32_t keep = 0u - on;
        entries[(at & keep) | (total & ~keep)] = item;
        cursor[cell] = at + on;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const CellRange r = ranges_[i];
        const int c = r.y0 * kGridW + r.x0;
        const uint32_t item = uint32_t(i);
        if (r.x1 - r.x0 <= 1 && r.y1 - r.y0 <= 1) {
            const uint32_t wide = r.x1 > r.x0, tall = r.y1 > r.y0;
            place(c, 1, item);
            place(c + 1, wide, item);
            place(c + kGridW, tall, item);
            place(c + kGridW + 1, wide & tall, item);
        } else {
            for (int cy = r.y0; cy <= r.y1; ++cy)
                for (int cx = r.x0; cx <= r.x1; ++cx) place(cy * kGridW + cx, 1, item);
        }
    }
}

void ContactSolver::test_pair(const ContactProxy& a, const ContactProxy& b) {
    if (a.key == b.key || !overlaps(a, b)) return;
    pairs_.emplace_back(std::min(a.key, b.key), std::max(a.key, b.key));
}

void ContactSolver::query_grid(const Item& q, uint32_t q_index, int layer, bool same_layer,
                               std::span<const ContactProxy> proxies) {
    const Grid& g = grids_[layer];
    const Item* items = items_[layer].data();
    const CellRange r = cells_of(q.bounds);
    const ContactProxy& qp = proxies[q.proxy];
    // Cells along a row are adjacent in the grid, so each row of the query is one run of
    // entries. An item spanning several cells is met once per shared cell; the stamp skips
    // repeats. The filter is branch-free: every entry is written, the count advances by 0 or 1.
    const uint32_t s = next_stamp();
    size_t n = 0;
    for (int cy = r.y0; cy <= r.y1; ++cy) {
        const int row = cy * kGridW;
        const uint32_t begin = g.cell_start[row + r.x0], end = g.cell_start[row + r.x1 + 1];
        if (candidates_.size() < n + (end - begin)) candidates_.resize(n + (end - begin));
        for (uint32_t k = begin; k < end; ++k) {
            const uint32_t j = g.entries[k];
            const bool fresh = stamp_[j] != s;
            stamp_[j] = s;
            // Within one layer every pair is seen from both sides; keep the one with q first.
            const bool ordered = !same_layer | (j > q_index);
            candidates_[n] = j;
            n += fresh & ordered & bounds_meet(q.bounds, items[j].bounds);
        }
    }
    for (size_t m = 0; m < n; ++m) test_pair(qp, proxies[items[candidates_[m]].proxy]);
}

void ContactSolver::scan_layer(const Item& q, int layer, std::span<const ContactProxy> proxies) {
    const ContactProxy& qp = proxies[q.proxy];
    for (const Item& it : items_[layer])
        if (bounds_meet(q.bounds, it.bounds)) test_pair(qp, proxies[it.proxy]);
}

void ContactSolver::sort_pairs() {
    // Small lists sort fastest by comparison. Large ones get an LSD radix sort: comparison
    // sorts mispredict on almost every step with data that changes each frame.
    const size_t n = pairs_.size();
    if (n < 64) {
        std::sort(pairs_.begin(), pairs_.end());
        return;
    }
    // Bytes that are equal across every key would be a no-op pass, so they are skipped;
    // real handles leave most of their high bytes alike.
    uint64_t vary_first = 0, vary_second = 0;
    for (const Pair& p : pairs_) {
        vary_first |= p.first ^ pairs_[0].first;
        vary_second |= p.second ^ pairs_[0].second;
    }
    sort_scratch_.resize(n);
    for (int pass = 0; pass < 16; ++pass) {
        // Least significant digit first: all of b, then all of a.
        const bool of_first = pass >= 8;
        const int shift = (pass % 8) * 8;
        if ((((of_first ? vary_first : vary_second) >> shift) & 0xFF) == 0) continue;
        uint64_t Pair::*field = of_first ? &Pair::first : &Pair::second;
        std::array<uint32_t, 257> start{};
        for (const Pair& p : pairs_) ++start[((p.*field >> shift) & 0xFF) + 1];
        for (int d = 1; d < 257; ++d) start[d] += start[d - 1];
        for (const Pair& p : pairs_) sort_scratch_[start[(p.*field >> shift) & 0xFF]++] = p;
        pairs_.swap(sort_scratch_);
    }
}

void ContactSolver::reserve(size_t proxies) {
    for (auto* v : {&pairs_, &prev_, &sort_scratch_}) v->reserve(proxies);
    // Any layer may hold most of the colliders (a bullet storm is one layer).
    for (auto& items : items_) items.reserve(proxies / 2);
    for (Grid& g : grids_) {
        g.cell_start.reserve(kCells + kGridW + 3);
        g.entries.reserve(proxies / 2);
    }
    ranges_.reserve(proxies);
    cursor_.reserve(proxies);
    stamp_.reserve(proxies);
    candidates_.reserve(proxies);
}

void ContactSolver::update(std::span<const ContactProxy> proxies, std::vector<ContactEvent>& out) {
    out.clear();
    std::swap(pairs_, prev_);
    pairs_.clear();

    // Layers that interact with anything at all; the rest never need bounds or grids.
    std::bitset<kMaxLayers> live;
    for (int a = 0; a < kMaxLayers; ++a)
        for (int b = 0; b < kMaxLayers; ++b)
            if (layers_.test(a, b)) live.set(a);

    for (auto& items : items_) items.clear();
    for (Grid& g : grids_) g.built = false;

    for (uint32_t i = 0; i < proxies.size(); ++i) {
        const ContactProxy& p = proxies[i];
        // Layers past the matrix cannot interact with anything.
        if (p.layer >= kMaxLayers || !live.test(p.layer)) continue;
        // A circle is bounded like an unrotated box of its radius. Weighting by kind from a
        // table (a plain select still compiles to a branch) keeps mixed bullet kinds from
        // mispredicting on every proxy.
        const float box = kBoxWeight[int(p.kind) & 1];
        const float c = box * std::fabs(p.axis.x) + (1.0f - box);
        const float s = box * std::fabs(p.axis.y);
        const float hy = box * p.half.y + (1.0f - box) * p.half.x;
        const float ex = p.half.x * c + hy * s;
        const float ey = p.half.x * s + hy * c;
        items_[p.layer].push_back({{p.center.x - ex, p.center.y - ey, p.center.x + ex, p.center.y + ey}, i});
    }

    for (int la = 0; la < kMaxLayers; ++la) {
        if (items_[la].empty()) continue;
        for (int lb = la; lb < kMaxLayers; ++lb) {
            if (items_[lb].empty() || !layers_.test(la, lb)) continue;
            const bool same = la == lb;
            // Walk the smaller layer and look each one up in the larger layer's grid.
            int small = la, large = lb;
            if (items_[small].size() > items_[large].size()) std::swap(small, large);
            const std::vector<Item>& queriers = items_[small];
            if (!same && queriers.size() <= kScanMaxQueriers && !grids_[large].built) {
                for (const Item& q : queriers) scan_layer(q, large, proxies);
                continue;
            }
            if (!grids_[large].built) build_grid(large);
            if (stamp_.size() < items_[large].size()) stamp_.resize(items_[large].size(), 0u);
            for (uint32_t q = 0; q < queriers.size(); ++q) query_grid(queriers[q], q, large, same, proxies);
        }
    }

    sort_pairs();
    // Only a repeated key (which callers should not send) could produce the same pair twice.
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());

    // Both lists are sorted, so one merge yields every event already in (a, b) order. Most
    // pairs persist from frame to frame, so the equal case is tested first.
    const auto emit = [&out](ContactEvent::Kind kind, const Pair& p) { out.push_back({kind, p.first, p.second}); };
    size_t i = 0, j = 0;
    while (i < pairs_.size() && j < prev_.size()) {
        const Pair& now = pairs_[i];
        const Pair& before = prev_[j];
        if (now == before) {
            emit(ContactEvent::Kind::Stay, now);
            ++i;
            ++j;
        } else if (now < before) {
            emit(ContactEvent::Kind::Begin, now);
            ++i;
        } else {
            emit(ContactEvent::Kind::End, before);
            ++j;
        }
    }
    for (; i < pairs_.size(); ++i) emit(ContactEvent::Kind::Begin, pairs_[i]);
    for (; j < prev_.size(); ++j) emit(ContactEvent::Kind::End, prev_[j]);
}

}  // namespace engine
