#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/physics/contact_solver.h"

using namespace engine;

namespace {

using Kind = ContactEvent::Kind;
using Pair = std::pair<uint64_t, uint64_t>;

ContactProxy box(uint64_t key, uint8_t layer, Vec2 c, Vec2 half, float degrees = 0) {
    ContactProxy p;
    p.key = key;
    p.layer = layer;
    p.kind = ColliderShape::Kind::Box;
    p.center = c;
    p.half = half;
    p.axis = {std::cos(degrees * kDegToRad), std::sin(degrees * kDegToRad)};
    return p;
}

ContactProxy box_axis(uint64_t key, uint8_t layer, Vec2 c, Vec2 half, Vec2 axis) {
    ContactProxy p = box(key, layer, c, half);
    p.axis = axis;
    return p;
}

ContactProxy circle(uint64_t key, uint8_t layer, Vec2 c, float r) {
    ContactProxy p;
    p.key = key;
    p.layer = layer;
    p.kind = ColliderShape::Kind::Circle;
    p.center = c;
    p.half = {r, 0};  // only x carries the radius; nothing may read y
    return p;
}

// Events as comparable tuples so failures print readably.
using Ev = std::tuple<int, uint64_t, uint64_t>;
Ev ev(Kind k, uint64_t a, uint64_t b) { return {int(k), a, b}; }
std::vector<Ev> as_tuples(const std::vector<ContactEvent>& events) {
    std::vector<Ev> r;
    for (const ContactEvent& e : events) r.push_back(ev(e.kind, e.a, e.b));
    return r;
}

LayerMatrix matrix(std::initializer_list<std::pair<int, int>> on) {
    LayerMatrix m;
    for (auto [a, b] : on) m.set(a, b);
    return m;
}

std::vector<Pair> brute_force_pairs(const std::vector<ContactProxy>& proxies, const LayerMatrix& m);

}  // namespace

TEST(ContactSolver, BeginStayEndAcrossFrames) {
    ContactSolver solver;
    solver.set_layers(matrix({{0, 1}}));
    // The fixed circle has the larger key, so every event must still name the smaller key first.
    const ContactProxy fixed = circle(5, 0, {0, 0}, 0.5f);
    struct Frame { float x; std::vector<Ev> expected; bool paired; };
    const std::vector<Frame> frames = {
        {3.0f, {}, false},
        {1.0f, {ev(Kind::Begin, 3, 5)}, true},  // exactly touching
        {0.5f, {ev(Kind::Stay, 3, 5)}, true},
        {0.9f, {ev(Kind::Stay, 3, 5)}, true},
        {2.0f, {ev(Kind::End, 3, 5)}, false},
        {2.0f, {}, false},
    };
    std::vector<ContactEvent> out;
    for (size_t f = 0; f < frames.size(); ++f) {
        const ContactProxy proxies[] = {fixed, circle(3, 1, {frames[f].x, 0}, 0.5f)};
        solver.update(proxies, out);
        EXPECT_EQ(as_tuples(out), frames[f].expected) << "frame " << f;
        const std::vector<Pair> pairs = frames[f].paired ? std::vector<Pair>{{3, 5}} : std::vector<Pair>{};
        EXPECT_EQ(solver.current_pairs(), pairs) << "frame " << f;
    }
}

TEST(ContactSolver, MissingProxyEndsItsPairsAndClearForgets) {
    ContactSolver solver;
    solver.set_layers(matrix({{0, 1}}));
    const ContactProxy a = box(1, 0, {0, 0}, {1, 1});
    const ContactProxy b = circle(2, 1, {0.5f, 0}, 0.3f);
    const ContactProxy c = circle(3, 1, {-0.5f, 0}, 0.3f);
    std::vector<ContactEvent> out;

    const ContactProxy all[] = {a, b, c};
    solver.update(all, out);
    EXPECT_EQ(as_tuples(out), (std::vector<Ev>{ev(Kind::Begin, 1, 2), ev(Kind::Begin, 1, 3)}));

    // b destroyed or its collider switched off: it simply is not in the list any more.
    const ContactProxy without_b[] = {a, c};
    solver.update(without_b, out);
    EXPECT_EQ(as_tuples(out), (std::vector<Ev>{ev(Kind::End, 1, 2), ev(Kind::Stay, 1, 3)}));

    solver.update(all, out);
    EXPECT_EQ(as_tuples(out), (std::vector<Ev>{ev(Kind::Begin, 1, 2), ev(Kind::Stay, 1, 3)}));

    solver.update({}, out);
    EXPECT_EQ(as_tuples(out), (std::vector<Ev>{ev(Kind::End, 1, 2), ev(Kind::End, 1, 3)}));
    EXPECT_TRUE(solver.current_pairs().empty());

    // After clear the solver has no memory: overlaps begin afresh and vanished pairs do not end.
    solver.update(all, out);
    solver.clear();
    EXPECT_TRUE(solver.current_pairs().empty());
    solver.update(all, out);
    EXPECT_EQ(as_tuples(out), (std::vector<Ev>{ev(Kind::Begin, 1, 2), ev(Kind::Begin, 1, 3)}));
    solver.clear();
    solver.update({}, out);
    EXPECT_TRUE(out.empty());
}

TEST(ContactSolver, LayerMatrixDecidesWhoCanTouch) {
    ContactSolver solver;
    // 0-1 never interact, 2 interacts with itself, 3 does not interact with itself.
    solver.set_layers(matrix({{2, 2}, {0, 3}}));
    const std::vector<ContactProxy> proxies = {
        circle(10, 0, {0, 0}, 1), circle(11, 1, {0, 0}, 1),
        circle(20, 2, {0, 0}, 1), circle(21, 2, {0.5f, 0}, 1), circle(22, 2, {0, 0.5f}, 1),
        circle(30, 3, {5, 5}, 1), circle(31, 3, {5, 5}, 1),
        circle(40, 200, {0, 0}, 1),  // a layer past the matrix never touches anything
    };
    std::vector<ContactEvent> out;
    solver.update(proxies, out);
    EXPECT_EQ(solver.current_pairs(), (std::vector<Pair>{{20, 21}, {20, 22}, {21, 22}}));

    // Changing the matrix between frames ends pairs that can no longer touch.
    LayerMatrix m = solver.layers();
    m.set(2, 2, false);
    m.set(0, 2);
    solver.set_layers(m);
    solver.update(proxies, out);
    EXPECT_EQ(as_tuples(out), (std::vector<Ev>{ev(Kind::Begin, 10, 20), ev(Kind::Begin, 10, 21),
                                               ev(Kind::Begin, 10, 22), ev(Kind::End, 20, 21),
                                               ev(Kind::End, 20, 22), ev(Kind::End, 21, 22)}));
}

TEST(ContactSolver, ShapeOverlapTable) {
    struct Case { const char* name; ContactProxy a, b; bool hit; };
    const Vec2 unit{0.5f, 0.5f};
    const std::vector<Case> cases = {
        // Touching edges and corners sit exactly on cell boundaries (whole numbers).
        {"boxes touching edges", box(1, 0, {0.5f, 0.5f}, unit), box(2, 0, {1.5f, 0.5f}, unit), true},
        {"boxes a hair apart", box(1, 0, {0.5f, 0.5f}, unit), box(2, 0, {1.501f, 0.5f}, unit), false},
        {"boxes touching corners", box(1, 0, {0.5f, 0.5f}, unit), box(2, 0, {1.5f, 1.5f}, unit), true},
        // Bounds overlap but the turned box's own axis separates them.
        {"turned box past a corner", box(1, 0, {0, 0}, unit), box(2, 0, {1.2f, 1.2f}, unit, 45), false},
        {"turned box tip inside", box(1, 0, {0, 0}, unit), box(2, 0, {0.95f, 0}, unit, 45), true},
        {"two turned bullets crossing", box(1, 0, {0, 0}, {0.075f, 0.2f}, 30), box(2, 0, {0.1f, 0}, {0.075f, 0.2f}, -30), true},
        {"turned bullets side by side", box(1, 0, {0, 0}, {0.075f, 0.2f}, 30), box(2, 0, {0.25f, 0}, {0.075f, 0.2f}, 30), false},
        {"box inside box", box(1, 0, {0, 0}, {3, 3}), box(2, 0, {1, 1}, {0.1f, 0.1f}, 30), true},
        {"circles touching", circle(1, 0, {0.5f, 2}, 0.5f), circle(2, 0, {1.5f, 2}, 0.5f), true},
        {"circles apart", circle(1, 0, {0, 0}, 0.5f), circle(2, 0, {1.01f, 0}, 0.5f), false},
        {"circle touching box edge", box(1, 0, {0, 0}, unit), circle(2, 0, {1, 0}, 0.5f), true},
        {"circle off box corner", box(1, 0, {0, 0}, unit), circle(2, 0, {0.9f, 0.9f}, 0.5f), false},
        // 3-4-5 triangle in eighths: the distance to the corner is exactly the radius.
        {"circle touching box corner", box(1, 0, {0.5f, 0.5f}, unit), circle(2, 0, {1.375f, 1.5f}, 0.625f), true},
        {"circle inside box", box(1, 0, {0, 0}, {3, 3}), circle(2, 0, {1, 1}, 0.1f), true},
        {"circle at end of upright box", box_axis(1, 0, {0, 0}, {1, 0.25f}, {0, 1}), circle(2, 0, {0, 1.25f}, 0.25f), true},
        {"circle beside upright box", box_axis(1, 0, {0, 0}, {1, 0.25f}, {0, 1}), circle(2, 0, {0.6f, 0}, 0.3f), false},
        // Outside the grid everything shares border cells; that must not lose or invent contacts.
        {"touching on the grid edge", box(1, 0, {7.5f, 0}, unit), box(2, 0, {8.5f, 0}, unit), true},
        {"far outside, touching", box(1, 0, {20, -30}, unit), box(2, 0, {21, -30}, unit), true},
        {"far outside, apart", circle(1, 0, {20, 40}, 0.5f), circle(2, 0, {22, 40}, 0.5f), false},
        // So far out that a float's step is a whole unit, the shapes touch only by rounding while
        // their bounds stay a step apart: the bounds decide, for the solver and overlaps alike.
        {"touching by rounding far out", box(1, 0, {10.5f, 1.0e7f}, {59, 0.5f}), circle(2, 0, {-11.875f, -0.75f}, 1.0e7f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlaps(c.a, c.b), c.hit) << c.name;
        EXPECT_EQ(overlaps(c.b, c.a), c.hit) << c.name << " (swapped)";

        // Through the solver too: across layers (a short list is scanned) and within one
        // layer (always gridded), so neither broadphase path may drop a touching pair.
        for (bool same_layer : {false, true}) {
            ContactSolver solver;
            solver.set_layers(same_layer ? matrix({{0, 0}}) : matrix({{0, 1}}));
            ContactProxy a = c.a, b = c.b;
            b.layer = same_layer ? 0 : 1;
            const ContactProxy proxies[] = {a, b};
            std::vector<ContactEvent> out;
            solver.update(proxies, out);
            EXPECT_EQ(solver.current_pairs().size(), c.hit ? 1u : 0u) << c.name << (same_layer ? " same layer" : "");
        }
    }

    // All of them in one update, each pair at a place of its own (a few turns make touching
    // cases round either way there, so the reference is overlaps on the moved shapes): the
    // narrow phase then takes boxes against boxes four pairs at a time, and must agree with
    // overlaps to the bit, touching included.
    for (bool boxes_only : {false, true}) {
        std::vector<ContactProxy> proxies;
        uint64_t key = 1;
        float place = 0;
        for (const Case& c : cases) {
            if (boxes_only && (c.a.kind != ColliderShape::Kind::Box || c.b.kind != ColliderShape::Kind::Box)) continue;
            for (int copy = 0; copy < 3; ++copy, place += 50) {
                ContactProxy a = c.a, b = c.b;
                a.key = key++;
                b.key = key++;
                b.layer = 1;
                a.center.y += place;
                b.center.y += place;
                proxies.push_back(a);
                proxies.push_back(b);
            }
        }
        ContactSolver solver;
        const LayerMatrix m = matrix({{0, 1}});
        solver.set_layers(m);
        std::vector<ContactEvent> out;
        solver.update(proxies, out);
        EXPECT_EQ(solver.current_pairs(), brute_force_pairs(proxies, m)) << (boxes_only ? "boxes only" : "all shapes");
    }
}

namespace {

// A few hundred mixed shapes over several layers, some far outside the grid and a few large.
// Keys are shaped like handles, or with small_keys plain small numbers.
std::vector<ContactProxy> random_world(std::mt19937& rng, int count, bool small_keys = false) {
    std::uniform_real_distribution<float> x(-7, 7), y(-12, 12), wide(-20, 20), size(0.05f, 0.6f),
        angle(0, 360), unit(0, 1);
    std::uniform_int_distribution<int> layer(0, 4);
    // Keys shaped like handles: a slot index in the low bits and a small generation above,
    // placed across a byte boundary so key bytes differ in single high bits too.
    std::vector<uint64_t> keys(count);
    std::uniform_int_distribution<uint64_t> generation(1, 3);
    for (int i = 0; i < count; ++i) keys[i] = (small_keys ? 0 : generation(rng) << 39) | uint64_t(i * 37 + 5);
    std::shuffle(keys.begin(), keys.end(), rng);
    std::vector<ContactProxy> world;
    for (int i = 0; i < count; ++i) {
        const uint8_t l = uint8_t(layer(rng));
        const float roll = unit(rng);
        const Vec2 c = roll < 0.05f ? Vec2{wide(rng), wide(rng)} : Vec2{x(rng), y(rng)};
        const float scale = roll > 0.97f ? 8.0f : 1.0f;  // a boss laser or two
        if (unit(rng) < 0.5f) {
            // A circle on a rotated object still carries that rotation; it must not matter.
            world.push_back(circle(keys[i], l, c, size(rng) * scale));
            const float a = angle(rng) * kDegToRad;
            world.back().axis = {std::cos(a), std::sin(a)};
        } else
            world.push_back(box(keys[i], l, c, {size(rng) * scale, size(rng)}, angle(rng)));
    }
    return world;
}

std::vector<Pair> brute_force_pairs(const std::vector<ContactProxy>& proxies, const LayerMatrix& m) {
    std::vector<Pair> pairs;
    for (size_t i = 0; i < proxies.size(); ++i)
        for (size_t j = i + 1; j < proxies.size(); ++j) {
            const ContactProxy& a = proxies[i];
            const ContactProxy& b = proxies[j];
            if (m.test(a.layer, b.layer) && overlaps(a, b))
                pairs.emplace_back(std::min(a.key, b.key), std::max(a.key, b.key));
        }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<Ev> diff_events(const std::vector<Pair>& prev, const std::vector<Pair>& now) {
    std::vector<Ev> events;
    for (const Pair& p : now)
        events.push_back(ev(std::binary_search(prev.begin(), prev.end(), p) ? Kind::Stay : Kind::Begin, p.first, p.second));
    for (const Pair& p : prev)
        if (!std::binary_search(now.begin(), now.end(), p)) events.push_back(ev(Kind::End, p.first, p.second));
    std::sort(events.begin(), events.end(), [](const Ev& l, const Ev& r) {
        return std::tie(std::get<1>(l), std::get<2>(l)) < std::tie(std::get<1>(r), std::get<2>(r));
    });
    return events;
}

// Layer 1 touches itself. Layer 4 meets only layer 3, so once layer 3 is cut down to a
// handful, 3-4 is scanned while every other pair goes through a grid.
LayerMatrix random_world_matrix() { return matrix({{0, 1}, {0, 2}, {1, 1}, {2, 3}, {3, 4}}); }

}  // namespace

TEST(ContactSolver, MatchesBruteForceOverMovingFrames) {
    // Handle-like keys sort pair by pair; small keys fit two to a word and sort that way, and a
    // crowd of them, with keys spread over more bits, sorts in fewer, wider digits.
    struct Case {
        bool small_keys;
        int count;
        size_t least_pairs;  ///< the busiest frame has more pairs than this
    };
    for (const Case c : {Case{false, 400, 100}, Case{true, 400, 100}, Case{true, 800, 300}}) {
        const bool small_keys = c.small_keys;
        SCOPED_TRACE((small_keys ? "small keys, " : "handle keys, ") + std::to_string(c.count));
        std::mt19937 rng(1234);
        std::vector<ContactProxy> world = random_world(rng, c.count, small_keys);
        // Keep layer 3 down to a handful so the swept path is exercised alongside the grid.
        int kept3 = 0;
        for (ContactProxy& p : world)
            if (p.layer == 3 && ++kept3 > 3) p.layer = 2;
        // Colliders a broken transform put at no real place, on swept and gridded layers:
        // they must never touch anything, nor disturb the pairs of the others.
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        uint64_t odd_key = 1'000'000;
        for (uint8_t layer : {uint8_t(2), uint8_t(4), uint8_t(1)}) {
            world.push_back(box(odd_key++, layer, {nan, 0}, {0.3f, 0.3f}));
            world.push_back(circle(odd_key++, layer, {inf, 1}, 0.3f));
            world.push_back(box(odd_key++, layer, {-inf, -inf}, {0.3f, 0.3f}, 30));
            world.push_back(box_axis(odd_key++, layer, {-1, 2}, {0.2f, 0.2f}, {nan, nan}));
        }

        const LayerMatrix m = random_world_matrix();
        ContactSolver solver;
        solver.set_layers(m);
        std::uniform_real_distribution<float> step(-0.15f, 0.15f), unit(0, 1);
        std::vector<Pair> prev;
        std::vector<ContactEvent> out;
        int begins = 0, stays = 0, ends = 0;
        size_t most_pairs = 0;
        for (int frame = 0; frame < 12; ++frame) {
            for (ContactProxy& p : world) p.center = p.center + Vec2{step(rng), step(rng)};
            // Each frame some objects are missing (destroyed or switched off) and the order is new.
            std::vector<ContactProxy> proxies;
            for (const ContactProxy& p : world)
                if (unit(rng) > 0.1f) proxies.push_back(p);
            std::shuffle(proxies.begin(), proxies.end(), rng);

            const std::vector<Pair> expected = brute_force_pairs(proxies, m);
            solver.update(proxies, out);
            ASSERT_EQ(solver.current_pairs(), expected) << "frame " << frame;
            const std::vector<Ev> expected_events = diff_events(prev, expected);
            ASSERT_EQ(as_tuples(out), expected_events) << "frame " << frame;
            for (const ContactEvent& e : out)
                (e.kind == Kind::Begin ? begins : e.kind == Kind::Stay ? stays : ends)++;
            most_pairs = std::max(most_pairs, expected.size());
            prev = expected;
        }
        // The world must be busy enough for the comparison to mean something, with more
        // pairs than a short list's comparison sort handles.
        EXPECT_GT(begins, 50);
        EXPECT_GT(stays, 50);
        EXPECT_GT(ends, 50);
        EXPECT_GT(most_pairs, c.least_pairs);
    }
}

TEST(ContactSolver, StormLayerFollowsItsPartnersFrameByFrame) {
    // A storm layer meeting only a few ships is swept on its own, planned from the frame before,
    // against the ships found where they were last frame. When the ships become many, move in
    // the list or are gone from it, or the storm starts meeting itself, the plan is wrong for
    // that frame and the pairs must still come out whole.
    struct Frame { int ships; bool storm_meets_itself; size_t first_ship_at = 0; size_t storm_kept = 301; };
    const std::vector<Frame> frames = {{1, false}, {1, false}, {6, false}, {2, false}, {0, false},
                                       {3, false}, {3, true}, {1, false}, {1, false},
                                       {1, false, 301}, {1, false, 301}, {1, false, 17}, {2, false, 17},
                                       {2, false, 18}, {1, false, 10, 40}, {1, false, 10, 40}, {1, false, 0, 40}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-4, 4), y(-6, 6), size(0.05f, 0.4f), angle(0, 360);
    std::vector<ContactProxy> storm;
    for (int i = 0; i < 301; ++i) {  // not a multiple of four, so the last few are taken one by one
        // Volleys of one kind first, long thin bullets among them, which go four at a time;
        // then kinds mixed in every four.
        const bool volley = i < 160, round = volley ? (i / 8) % 2 == 1 : i % 3 == 0;
        const Vec2 extent = volley ? Vec2{0.06f, 0.5f} : Vec2{size(rng), size(rng)};
        storm.push_back(round ? circle(100 + i, 1, {x(rng), y(rng)}, size(rng))
                              : box(100 + i, 1, {x(rng), y(rng)}, extent, angle(rng)));
    }
    ContactSolver solver;
    for (size_t f = 0; f < frames.size(); ++f) {
        LayerMatrix m = matrix({{0, 1}});
        m.set(1, 1, frames[f].storm_meets_itself);
        solver.set_layers(m);
        std::vector<ContactProxy> proxies(storm.begin(), storm.begin() + frames[f].storm_kept);
        for (int s = 0; s < frames[f].ships; ++s) {
            const size_t at = std::min(frames[f].first_ship_at + 40 * size_t(s), proxies.size());
            proxies.insert(proxies.begin() + at, box(1 + s, 0, {x(rng), y(rng)}, {1.5f, 1.5f}, angle(rng)));
        }
        std::vector<ContactEvent> out;
        solver.update(proxies, out);
        ASSERT_EQ(solver.current_pairs(), brute_force_pairs(proxies, m)) << "frame " << f;
        for (ContactProxy& p : storm) p.center = p.center + Vec2{0.05f, -0.03f};
    }
}

TEST(ContactSolver, EventOrderDoesNotDependOnProxyOrder) {
    std::mt19937 rng(99);
    const std::vector<ContactProxy> frame1 = random_world(rng, 300);
    std::vector<ContactProxy> frame2 = frame1;
    for (ContactProxy& p : frame2) p.center = p.center + Vec2{0.2f, -0.1f};
    frame2.resize(250);  // the rest vanished, so frame two has ends as well

    std::vector<std::vector<Ev>> reference;
    for (int run = 0; run < 4; ++run) {
        ContactSolver solver;
        solver.set_layers(random_world_matrix());
        std::vector<std::vector<Ev>> events;
        std::vector<ContactEvent> out;
        for (std::vector<ContactProxy> proxies : {frame1, frame2}) {
            if (run > 0) std::shuffle(proxies.begin(), proxies.end(), rng);
            if (run == 3) std::reverse(proxies.begin(), proxies.end());
            solver.update(proxies, out);
            EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const ContactEvent& l, const ContactEvent& r) {
                return std::tie(l.a, l.b) < std::tie(r.a, r.b);
            }));
            for (const ContactEvent& e : out) EXPECT_LT(e.a, e.b);
            events.push_back(as_tuples(out));
        }
        ASSERT_FALSE(events[1].empty());
        if (run == 0) reference = events;
        else EXPECT_EQ(events, reference) << "run " << run;
    }
}

TEST(ContactSolver, GridsSizedFromAwkwardLayersMatchBruteForce) {
    // A layer's grid takes its cells from the layer itself, so layers of no size, at coarse
    // far-out coordinates, spread to the float limit or holding a few colliders far bigger than
    // the rest must still give every pair: met within one layer and across two.
    const float inf = std::numeric_limits<float>::infinity();
    struct World { const char* name; std::vector<ContactProxy> colliders; };
    std::vector<World> worlds;
    {
        World w{"every collider at one point", {}};
        for (int i = 0; i < 12; ++i) w.colliders.push_back(box(0, 0, {3, 3}, {0, 0}));
        worlds.push_back(w);
    }
    {
        World w{"touching in a row far out", {}};
        for (int i = 0; i < 12; ++i) w.colliders.push_back(box(0, 0, {1.0e7f + 2.0f * float(i), -3.0e6f}, {1, 1}));
        worlds.push_back(w);
    }
    {
        World w{"spread to the float limit", {}};
        for (int i = 0; i < 12; ++i) w.colliders.push_back(circle(0, 0, {0.5f * float(i), 0}, 0.25f));
        w.colliders.push_back(box(0, 0, {3.0e38f, -3.0e38f}, {1, 1}));
        w.colliders.push_back(box(0, 0, {-3.0e38f, 3.0e38f}, {1, 1}));
        worlds.push_back(w);
    }
    {
        World w{"a laser across small bullets", {}};
        w.colliders.push_back(box(0, 0, {0, 0}, {0.1f, 15}));
        w.colliders.push_back(box(0, 0, {0, 3}, {6, 0.1f}, 30));
        for (int i = 0; i < 24; ++i)
            w.colliders.push_back(box(0, 0, {0.2f * float(i % 5) - 0.4f, 1.1f * float(i) - 12}, {0.1f, 0.3f}, 15.0f * float(i)));
        worlds.push_back(w);
    }
    {
        World w{"sizes near the float limit", {}};
        for (int i = 0; i < 10; ++i) w.colliders.push_back(box(0, 0, {float(i), float(i)}, {0.6f, 0.6f}, 10));
        w.colliders.push_back(box(0, 0, {2, 2}, {1.0e38f, 0.5f}));
        w.colliders.push_back(circle(0, 0, {5, 5}, 1.0e38f));
        w.colliders.push_back(box(0, 0, {inf, 5}, {0.5f, 0.5f}));
        worlds.push_back(w);
    }
    for (const World& w : worlds) {
        for (bool same_layer : {true, false}) {
            std::vector<ContactProxy> proxies = w.colliders;
            for (size_t i = 0; i < proxies.size(); ++i) {
                proxies[i].key = i + 1;
                proxies[i].layer = same_layer ? 0 : uint8_t(i % 2);
            }
            const LayerMatrix m = same_layer ? matrix({{0, 0}}) : matrix({{0, 1}});
            ContactSolver solver;
            solver.set_layers(m);
            std::vector<ContactEvent> out;
            solver.update(proxies, out);
            const std::vector<Pair> expected = brute_force_pairs(proxies, m);
            EXPECT_FALSE(expected.empty()) << w.name;
            EXPECT_EQ(solver.current_pairs(), expected) << w.name << (same_layer ? ", one layer" : ", two layers");
        }
    }
}
