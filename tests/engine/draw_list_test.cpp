// The world's sprites in the draw list: in (sort order, creation) order, and a root object
// drawn exactly as the same object under a parent that changes nothing.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "../support/game_fixture.h"

using namespace engine;
using testing_support::TempContent;
using nlohmann::json;

namespace {

// `content` comes before `engine`, which is built from its database, so it is created first and
// destroyed last. The art is twice as wide as it is high, so swapped axes would show in the sizes.
struct DrawFixture {
    TempContent content{{{"art/dot.json", {{"size", {0.5, 0.25}}, {"shapes", json::array({{{"circle", {0, 0, 0.1}}, {"fill", "#ffffff"}}})}}}}};
    Engine engine{content.db(), app::registry(), EngineServices{}};
    ArtId dot = content.db().art.find("dot");

    // Creates a root object each time, so the order of calls is the creation order that breaks
    // ties between equal sort orders.
    GameObject& sprite(int order, Vec3 pos = {}, float rot = 0, Vec3 scale = {1, 1, 1}) {
        GameObject& o = engine.world().create(intern("S"));
        o.set_local_position(pos);
        o.set_local_rotation({0, 0, rot});
        o.set_local_scale(scale);
        o.sprite = SpriteRenderer{};
        o.sprite->sprite = dot;
        o.sprite->order = order;
        return o;
    }
};

// Gives the smallest difference between two angles in degrees, not a yes or no. 179 and -179
// differ by 358, which `remainder` folds to -2, so the result is 2.
float same_turn(float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); }

}  // namespace

TEST(DrawList, SpritesComeBySortOrderThenCreation) {
    std::vector<int> many;  // more sort orders than the bucketing takes, interleaved
    // 37 and 90 share no factor, so the first 90 values are all different and run from -45 to 44
    // in mixed order: -45, -8, 29, -24 and so on. The last 60 repeat earlier ones, which tests
    // ties as well.
    for (int i = 0; i < 150; ++i) many.push_back((i * 37) % 90 - 45);
    const std::vector<std::vector<int>> cases = {
        {5, 1, 5, -3, 1, 3, 5},  // interleaved
        {-3, -3, 1, 4, 4, 9},    // listed in order already
        {2, 2, 2},
        {1, 2, 1},               // a lower order comes back after a higher one
        many,
    };
    for (const std::vector<int>& orders : cases) {
        SCOPED_TRACE(testing::Message() << orders.size() << " sprites, first order " << orders[0]);
        DrawFixture f;
        for (size_t i = 0; i < orders.size(); ++i) f.sprite(orders[i], {float(i), 0, 0});
        // A hidden sprite must give no command; if it did, the count below would be one too high.
        f.sprite(2).sprite->visible = false;
        DrawList list;
        f.engine.build_draw_list(list);
        // x positions tell the objects apart: creation indices in draw order.
        std::vector<size_t> expected(orders.size());
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
        // The stable sort keeps equal orders in creation order. For {5, 1, 5, -3, 1, 3, 5} it
        // gives 3, 1, 4, 5, 0, 2, 6.
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return orders[a] < orders[b]; });
        ASSERT_EQ(list.cmds.size(), expected.size());
        const float ppu = f.engine.camera().pixels_per_unit();
        for (size_t k = 0; k < list.cmds.size(); ++k) {
            // Commands are in screen pixels, so this undoes the camera: subtract where the world
            // origin lands and divide by pixels per unit to get back the object's x, which is its
            // index.
            float x = (list.cmds[k].center.x - f.engine.camera().world_to_screen({0, 0}).x) / ppu;
            ASSERT_NEAR(x, float(expected[k]), 1e-3f) << k;
        }
    }
}

TEST(DrawList, ARootDrawsAsTheSameObjectUnderAnIdentityParent) {
    struct Case { float rot; Vec3 scale; };
    // Includes turns beyond one full circle, mirrored scales and exact half turns, where an angle
    // could come out with either sign.
    const Case cases[] = {{0, {1, 1, 1}}, {90, {1, 1, 1}}, {270, {2, 0.5f, 1}}, {-450, {1, 1, 1}}, {30, {-1, 1, 1}},
                          {30, {1, -1, 1}}, {200, {-1, -2, 1}}, {179.5f, {3, 3, 1}},
                          {540, {1, 1, 1}}, {-540, {1, 1, 1}}, {-180, {1, 1, 1}}, {900, {1, 1, 1}}, {360, {-1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rot << " scale " << c.scale.x << "," << c.scale.y);
        DrawFixture f;
        f.sprite(0, {1.5f, -2, 0}, c.rot, c.scale);
        GameObject& parent = f.engine.world().create();
        GameObject& child = f.sprite(0, {1.5f, -2, 0}, c.rot, c.scale);
        f.engine.world().set_parent(child, &parent, false);
        DrawList list;
        f.engine.build_draw_list(list);
        ASSERT_EQ(list.cmds.size(), 2u);
        // Both sprites have order 0, so they come in creation order with the root first. The
        // parent has no sprite and adds no command.
        const DrawCmd &root = list.cmds[0], &nested = list.cmds[1];
        EXPECT_NEAR(root.center.x, nested.center.x, 1e-3f);
        EXPECT_NEAR(root.center.y, nested.center.y, 1e-3f);
        EXPECT_NEAR(root.size.x, nested.size.x, 1e-3f);
        EXPECT_NEAR(root.size.y, nested.size.y, 1e-3f);
        // Compared as turns, so 180 and -180 would count as equal here; the two checks below then
        // settle which form is allowed, with 180 inside the range and -180 outside.
        EXPECT_LT(same_turn(root.angle, nested.angle), 1e-2f) << root.angle << " vs " << nested.angle;
        EXPECT_GT(root.angle, -180.0f);
        EXPECT_LE(root.angle, 180.0f);
    }
}

// Grow and fade follow the time the object has been updated: not while it is inactive, and a
// new object in a slot that a faded one left starts from nothing.
TEST(DrawList, GrowAndFadeFollowTheObjectsUpdatedTime) {
    DrawFixture f;
    // With grow and fade both 1, the width is (1 + age) times the fresh width and alpha is 1 -
    // age. At age 0.5 that is 1.5 times the width and alpha 0.5, so both must give the same age.
    // An empty list returns -1, which no real age can be.
    auto age_of = [&](float fresh_width) {
        DrawList list;
        f.engine.build_draw_list(list);
        EXPECT_EQ(list.cmds.size(), 1u);
        if (list.cmds.empty()) return -1.0f;
        const DrawCmd& c = list.cmds[0];
        EXPECT_NEAR(c.size.x / fresh_width - 1, 1 - c.color.a, 1e-4f) << "grow and fade read the same age";
        return 1 - c.color.a;
    };
    // Returns the handle, not the reference, because the object is destroyed later and its slot is
    // compared with the next one's.
    auto fading = [&] {
        GameObject& o = f.sprite(0);
        o.sprite->grow = 1;
        o.sprite->fade = 1;
        return o.self;
    };
    auto run = [&](int frames) { for (int i = 0; i < frames; ++i) f.engine.step(1.0f / 60, {}); };

    const Handle first = fading();
    DrawList list;
    f.engine.build_draw_list(list);
    // Measured before any step, at age 0, so it is the base width for every later age.
    const float fresh_width = list.cmds.at(0).size.x;
    run(30);
    EXPECT_NEAR(age_of(fresh_width), 0.5f, 1e-4f);
    // 30 frames of 1/60 s pass while the object is inactive. Had they counted, the age would be
    // 1.0 and not 0.5.
    f.engine.world().get(first)->set_active(false);
    run(30);
    f.engine.world().get(first)->set_active(true);
    EXPECT_NEAR(age_of(fresh_width), 0.5f, 1e-4f) << "no age while inactive";

    f.engine.world().destroy(*f.engine.world().get(first));
    run(1);
    const Handle second = fading();
    // The age check that follows only proves something if the slot really is reused, since only
    // then could the old object's time be left behind in it.
    EXPECT_EQ(second.index, first.index) << "the new object takes the freed slot";
    EXPECT_NEAR(age_of(fresh_width), 0, 1e-6f);
}
