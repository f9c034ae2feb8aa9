// A full bullet storm through the trigger contact phase: our ContactSolver against the same
// workload run through Box2D's dynamic AABB tree, the usual general-purpose choice.
#include <benchmark/benchmark.h>
#include <box2d/b2_dynamic_tree.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "alloc_counter.h"
#include "engine/physics/contact_solver.h"

using namespace engine;

namespace {

enum Layer : uint8_t { kPlayer, kEnemy, kEnemyBullet, kPlayerBullet, kPickup, kLayerCount };

constexpr float kMinX = -5, kMaxX = 5, kMinY = -10, kMaxY = 8;

/// A moving object as the scene would hold it: a transform plus its collider.
struct Mover {
    uint64_t key;
    Vec2 pos, vel;
    Vec2 axis;  ///< world rotation as (cos, sin)
    Collider collider;
};

struct Storm {
    std::vector<Mover> movers;
    std::vector<ContactProxy> proxies;
    LayerMatrix layers;

    /// Advance one frame; objects leaving the field come back on the other side.
    void step() {
        for (Mover& m : movers) {
            m.pos = m.pos + m.vel;
            if (m.pos.x < kMinX) m.pos.x += kMaxX - kMinX;
            if (m.pos.x > kMaxX) m.pos.x -= kMaxX - kMinX;
            if (m.pos.y < kMinY) m.pos.y += kMaxY - kMinY;
            if (m.pos.y > kMaxY) m.pos.y -= kMaxY - kMinY;
        }
    }

    /// What the scene does before the contact phase: place each collider in the world.
    void build_proxies() {
        proxies.resize(movers.size());
        for (size_t i = 0; i < movers.size(); ++i) {
            const Mover& m = movers[i];
            const ColliderShape& s = m.collider.shape;
            ContactProxy& p = proxies[i];
            p.key = m.key;
            p.layer = m.collider.layer;
            p.kind = s.kind;
            const Vec2 off{s.offset.x * m.axis.x - s.offset.y * m.axis.y, s.offset.x * m.axis.y + s.offset.y * m.axis.x};
            p.center = m.pos + off;
            p.half = s.kind == ColliderShape::Kind::Box ? s.size * 0.5f : Vec2{s.radius, s.radius};
            p.axis = m.axis;
        }
    }
};

Storm make_storm() {
    Storm w;
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> x(kMinX, kMaxX), y(kMinY, kMaxY), unit(0, 1), angle(0, 6.2831853f);
    uint64_t next_key = 1;
    auto add = [&](Layer layer, Vec2 pos, Vec2 vel, Vec2 axis, ColliderShape shape) {
        Mover m{next_key++, pos, vel, axis, {}};
        m.collider.shape = shape;
        m.collider.layer = layer;
        w.movers.push_back(m);
    };
    auto box_shape = [](float w_, float h) { return ColliderShape{ColliderShape::Kind::Box, {w_, h}, 0.5f, {}}; };
    auto circle_shape = [](float r) { return ColliderShape{ColliderShape::Kind::Circle, {}, r, {}}; };

    add(kPlayer, {0, -3}, {0.013f, 0.007f}, {1, 0}, box_shape(0.8f, 1.0f));
    for (int i = 0; i < 10000; ++i) {
        // Bullets fly along their long axis, so a box bullet is rotated to its heading.
        const float a = angle(rng), speed = 0.02f + 0.06f * unit(rng);
        const Vec2 dir{std::cos(a), std::sin(a)};
        const Vec2 axis{dir.y, -dir.x};
        // Emitters fire volleys of one bullet type, so kinds come in runs.
        const bool round = (i / 16) % 2 == 1;
        add(kEnemyBullet, {x(rng), y(rng)}, dir * speed, axis, round ? circle_shape(0.12f) : box_shape(0.15f, 0.4f));
    }
    for (int i = 0; i < 300; ++i) add(kPlayerBullet, {x(rng), y(rng)}, {0, 0.1f}, {1, 0}, box_shape(0.15f, 0.4f));
    for (int i = 0; i < 200; ++i) {
        const float a = angle(rng);
        add(kEnemy, {x(rng), y(rng)}, {0.02f * (unit(rng) - 0.5f), -0.01f - 0.02f * unit(rng)}, {std::cos(a), std::sin(a)},
            box_shape(0.9f, 0.9f));
    }
    for (int i = 0; i < 50; ++i) add(kPickup, {x(rng), y(rng)}, {0, -0.015f}, {1, 0}, circle_shape(0.35f));

    w.layers.set(kPlayer, kEnemy);
    w.layers.set(kPlayer, kEnemyBullet);
    w.layers.set(kPlayer, kPickup);
    w.layers.set(kPlayerBullet, kEnemy);
    return w;
}

// Enough frames that every buffer has reached its working size before anything is measured.
constexpr int kWarmupFrames = 120;

void BM_BulletStorm(benchmark::State& state) {
    Storm w = make_storm();
    ContactSolver solver;
    solver.set_layers(w.layers);
    std::vector<ContactEvent> events;
    for (int i = 0; i < kWarmupFrames; ++i) {
        w.step();
        w.build_proxies();
        solver.update(w.proxies, events);
    }

    uint64_t pairs = 0, event_count = 0;
    const uint64_t allocs_before = bench::allocations();
    for (auto _ : state) {
        state.PauseTiming();  // moving the scene is not the contact phase
        w.step();
        state.ResumeTiming();
        w.build_proxies();
        solver.update(w.proxies, events);
        pairs += solver.current_pairs().size();
        event_count += events.size();
        benchmark::DoNotOptimize(events.data());
    }
    const uint64_t allocs = bench::allocations() - allocs_before;
    state.counters["pairs"] = benchmark::Counter(double(pairs), benchmark::Counter::kAvgIterations);
    state.counters["events"] = benchmark::Counter(double(event_count), benchmark::Counter::kAvgIterations);
    state.counters["allocs_per_frame"] = benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BulletStorm)->Unit(benchmark::kMicrosecond);

b2AABB aabb_of(const ContactProxy& p) {
    float ex = p.half.x, ey = p.half.x;
    if (p.kind == ColliderShape::Kind::Box) {
        const float c = std::fabs(p.axis.x), s = std::fabs(p.axis.y);
        ex = p.half.x * c + p.half.y * s;
        ey = p.half.x * s + p.half.y * c;
    }
    b2AABB box;
    box.lowerBound.Set(p.center.x - ex, p.center.y - ey);
    box.upperBound.Set(p.center.x + ex, p.center.y + ey);
    return box;
}

using Pairs = std::vector<std::pair<uint64_t, uint64_t>>;

/// This frame's sorted pairs against the last frame's: begin, stay and end events in key
/// order, as our solver gives them.
void diff_pairs(const Pairs& pairs, const Pairs& prev, std::vector<ContactEvent>& out) {
    out.clear();
    size_t i = 0, j = 0;
    while (i < pairs.size() || j < prev.size()) {
        if (j == prev.size() || (i < pairs.size() && pairs[i] < prev[j])) {
            out.push_back({ContactEvent::Kind::Begin, pairs[i].first, pairs[i].second});
            ++i;
        } else if (i == pairs.size() || prev[j] < pairs[i]) {
            out.push_back({ContactEvent::Kind::End, prev[j].first, prev[j].second});
            ++j;
        } else {
            out.push_back({ContactEvent::Kind::Stay, pairs[i].first, pairs[i].second});
            ++i;
            ++j;
        }
    }
}

/// The same contact phase built the general way: one dynamic tree per layer, tree queries,
/// then sort and diff the pair list against the previous frame.
struct TreeContacts {
    std::array<b2DynamicTree, kLayerCount> trees;
    std::array<std::vector<uint32_t>, kLayerCount> members;  ///< mover indices per layer
    std::vector<int32> tree_ids;
    std::vector<Vec2> last_center;
    Pairs pairs, prev;
    LayerMatrix layers;

    // Query state for the callback.
    const b2DynamicTree* trees_for_query = nullptr;
    const std::vector<ContactProxy>* proxies = nullptr;
    uint32_t querier = 0;
    bool same_layer = false;

    void init(const Storm& w) {
        layers = w.layers;
        for (uint32_t i = 0; i < w.proxies.size(); ++i) {
            const ContactProxy& p = w.proxies[i];
            members[p.layer].push_back(i);
            tree_ids.push_back(trees[p.layer].CreateProxy(aabb_of(p), reinterpret_cast<void*>(uintptr_t(i))));
            last_center.push_back(p.center);
        }
    }

    /// Called by b2DynamicTree::Query for every proxy whose fat bounds meet the query box.
    bool QueryCallback(int32 id) {
        const uint32_t j = uint32_t(reinterpret_cast<uintptr_t>(trees_for_query->GetUserData(id)));
        if (same_layer && j <= querier) return true;
        const ContactProxy& a = (*proxies)[querier];
        const ContactProxy& b = (*proxies)[j];
        if (overlaps(a, b)) pairs.emplace_back(std::min(a.key, b.key), std::max(a.key, b.key));
        return true;
    }

    void update(const std::vector<ContactProxy>& ps, std::vector<ContactEvent>& out) {
        for (uint32_t i = 0; i < ps.size(); ++i) {
            const ContactProxy& p = ps[i];
            // The displacement lets the tree stretch fat bounds along the motion; an object
            // wrapping to the far edge is a teleport and must not stretch them across the field.
            Vec2 d = p.center - last_center[i];
            if (std::fabs(d.x) > 1 || std::fabs(d.y) > 1) d = {};
            trees[p.layer].MoveProxy(tree_ids[i], aabb_of(p), b2Vec2(d.x, d.y));
            last_center[i] = p.center;
        }

        std::swap(pairs, prev);
        pairs.clear();
        proxies = &ps;
        for (int la = 0; la < kLayerCount; ++la) {
            for (int lb = la; lb < kLayerCount; ++lb) {
                if (!layers.test(la, lb) || members[la].empty() || members[lb].empty()) continue;
                int small = la, large = lb;
                if (members[small].size() > members[large].size()) std::swap(small, large);
                same_layer = la == lb;
                trees_for_query = &trees[large];
                for (uint32_t q : members[small]) {
                    querier = q;
                    trees[large].Query(this, aabb_of(ps[q]));
                }
            }
        }
        std::sort(pairs.begin(), pairs.end());
        diff_pairs(pairs, prev, out);
    }
};

/// A tree peer through the same frames as ours.
template <class Peer> void run_tree_peer(benchmark::State& state) {
    Storm w = make_storm();
    w.build_proxies();
    Peer tree;
    tree.init(w);
    std::vector<ContactEvent> events;
    for (int i = 0; i < kWarmupFrames; ++i) {
        w.step();
        w.build_proxies();
        tree.update(w.proxies, events);
    }

    uint64_t pairs = 0, event_count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.step();
        state.ResumeTiming();
        w.build_proxies();
        tree.update(w.proxies, events);
        pairs += tree.pairs.size();
        event_count += events.size();
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["pairs"] = benchmark::Counter(double(pairs), benchmark::Counter::kAvgIterations);
    state.counters["events"] = benchmark::Counter(double(event_count), benchmark::Counter::kAvgIterations);
}
void BM_BulletStorm_Box2DTree(benchmark::State& state) { run_tree_peer<TreeContacts>(state); }
BENCHMARK(BM_BulletStorm_Box2DTree)->Unit(benchmark::kMicrosecond);

/// The tree peer given our solver's shortcut: a layer pair is tested by running the larger
/// side's members against a tree of the smaller side, so only layers that are queried into
/// (the ship, the enemies) keep a tree; the 10,000 enemy bullets are only scanned. Pairs are
/// sorted and diffed for begin, stay and end as ours are.
struct QueriedTreeContacts {
    std::array<b2DynamicTree, kLayerCount> trees;
    std::array<bool, kLayerCount> has_tree{};
    std::array<std::vector<uint32_t>, kLayerCount> members;
    std::vector<int32> tree_ids;
    std::vector<Vec2> last_center;
    Pairs pairs, prev;
    LayerMatrix layers;

    const b2DynamicTree* tree_for_query = nullptr;
    const std::vector<ContactProxy>* proxies = nullptr;
    uint32_t querier = 0;
    bool same_layer = false;

    /// Which side of a pair of layers is the tree (the one with fewer members).
    static void sides(const std::array<std::vector<uint32_t>, kLayerCount>& m, int la, int lb, int& tree, int& scan) {
        tree = la;
        scan = lb;
        if (m[tree].size() > m[scan].size()) std::swap(tree, scan);
    }

    void init(const Storm& w) {
        layers = w.layers;
        tree_ids.assign(w.proxies.size(), -1);
        for (uint32_t i = 0; i < w.proxies.size(); ++i) members[w.proxies[i].layer].push_back(i);
        for (int la = 0; la < kLayerCount; ++la)
            for (int lb = la; lb < kLayerCount; ++lb) {
                if (!layers.test(la, lb) || members[la].empty() || members[lb].empty()) continue;
                int tree, scan;
                sides(members, la, lb, tree, scan);
                has_tree[tree] = true;
            }
        for (uint32_t i = 0; i < w.proxies.size(); ++i) {
            const ContactProxy& p = w.proxies[i];
            if (has_tree[p.layer]) tree_ids[i] = trees[p.layer].CreateProxy(aabb_of(p), reinterpret_cast<void*>(uintptr_t(i)));
            last_center.push_back(p.center);
        }
    }

    bool QueryCallback(int32 id) {
        const uint32_t j = uint32_t(reinterpret_cast<uintptr_t>(tree_for_query->GetUserData(id)));
        if (same_layer && j <= querier) return true;
        const ContactProxy& a = (*proxies)[querier];
        const ContactProxy& b = (*proxies)[j];
        if (overlaps(a, b)) pairs.emplace_back(std::min(a.key, b.key), std::max(a.key, b.key));
        return true;
    }

    void update(const std::vector<ContactProxy>& ps, std::vector<ContactEvent>& out) {
        for (uint32_t i = 0; i < ps.size(); ++i) {
            const ContactProxy& p = ps[i];
            if (tree_ids[i] < 0) continue;
            Vec2 d = p.center - last_center[i];
            if (std::fabs(d.x) > 1 || std::fabs(d.y) > 1) d = {};
            trees[p.layer].MoveProxy(tree_ids[i], aabb_of(p), b2Vec2(d.x, d.y));
            last_center[i] = p.center;
        }
        std::swap(pairs, prev);
        pairs.clear();
        proxies = &ps;
        for (int la = 0; la < kLayerCount; ++la)
            for (int lb = la; lb < kLayerCount; ++lb) {
                if (!layers.test(la, lb) || members[la].empty() || members[lb].empty()) continue;
                int tree, scan;
                sides(members, la, lb, tree, scan);
                same_layer = la == lb;
                tree_for_query = &trees[tree];
                for (uint32_t q : members[scan]) {
                    querier = q;
                    trees[tree].Query(this, aabb_of(ps[q]));
                }
            }
        std::sort(pairs.begin(), pairs.end());
        diff_pairs(pairs, prev, out);
    }
};

void BM_BulletStorm_Box2DTreeQueried(benchmark::State& state) { run_tree_peer<QueriedTreeContacts>(state); }
BENCHMARK(BM_BulletStorm_Box2DTreeQueried)->Unit(benchmark::kMicrosecond);

}  // namespace
