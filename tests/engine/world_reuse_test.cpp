// Steady play reuses what earlier objects left behind: a removed formation's roomy child list
// goes to the next object with many children, and behaviour pools are ready for the largest
// prototype of their type.
#include <algorithm>
#include <gtest/gtest.h>
#include "engine/scene/behaviour_registry.h"
#include "engine/scene/fields.h"
#include "engine/scene/world.h"

using namespace engine;

namespace {

GameObject& family(World& w, int children) {
    GameObject& root = w.create(intern("Root"), size_t(children));
    for (int i = 0; i < children; ++i) w.set_parent(w.create(intern("Kid")), &root, false);
    return root;
}

struct Lists : Behaviour {
    std::vector<ObjectRef> Guns;
    void fields(Fields& f) override { f("Guns", Guns); }
};

}  // namespace

TEST(WorldReuse, ARemovedFamilysRoomyListGoesToTheNextBigFamily) {
    World w;
    GameObject& big = family(w, 12);
    const size_t roomy = big.children.capacity();
    ASSERT_GE(roomy, 12u);
    w.destroy(big);
    w.remove_destroyed();
    // A small object takes a plain slot; the next object with many children gets the room.
    GameObject& small = w.create(intern("Small"));
    EXPECT_LT(small.children.capacity(), roomy);
    GameObject& next = w.create(intern("Next"), 12);
    EXPECT_GE(next.children.capacity(), 12u);
}

TEST(WorldReuse, AFullChildListTradesForARoomyOneAndKeepsItsOrder) {
    World w;
    GameObject& big = family(w, 16);
    w.destroy(big);
    w.remove_destroyed();
    GameObject& root = w.create(intern("Root"));
    std::vector<Handle> kids;
    for (int i = 0; i < 9; ++i) {
        GameObject& k = w.create(intern("Kid"));
        kids.push_back(k.self);
        w.set_parent(k, &root, false);
    }
    EXPECT_EQ(root.children, kids);
    EXPECT_GE(root.children.capacity(), 16u);
    // Everyone still knows its parent, and removal takes the whole family.
    for (Handle h : kids) EXPECT_EQ(w.get(h)->parent(), root.self);
    w.destroy(root);
    w.remove_destroyed();
    for (Handle h : kids) EXPECT_EQ(w.get(h), nullptr);
}

TEST(BehaviourPool, PreparedObjectsHaveRoomForEveryPrototype) {
    BehaviourRegistry r;
    r.add<Lists>("Lists");
    const BehaviourType& type = *r.find("Lists");
    auto small = type.make_prototype(), large = type.make_prototype();
    static_cast<Lists&>(*large).Guns.resize(9);
    const Behaviour* protos[] = {small.get(), large.get()};
    type.prepare(protos, 4);
    std::vector<Behaviour*> live;
    for (int i = 0; i < 4; ++i) live.push_back(type.clone(*small));
    for (Behaviour* b : live) {
        EXPECT_TRUE(static_cast<Lists*>(b)->Guns.empty());  // the clone is the small one...
        EXPECT_GE(static_cast<Lists*>(b)->Guns.capacity(), 9u);  // ...with room for the large
    }
    for (Behaviour* b : live) type.release(b);
}

TEST(BehaviourPool, ObjectsComeBackOldestFirstAndTheListNeverOutgrowsThePool) {
    // A steady crowd (three alive, one made and one gone each step) far longer than the free
    // list's room: only the four prepared objects are ever handed out, never one still alive.
    BehaviourRegistry r;
    r.add<Lists>("Lists");
    const BehaviourType& type = *r.find("Lists");
    auto proto = type.make_prototype();
    const Behaviour* protos[] = {proto.get()};
    type.prepare(protos, 4);
    std::vector<Behaviour*> alive, seen;
    for (int step = 0; step < 1000; ++step) {
        Behaviour* b = type.clone(*proto);
        EXPECT_EQ(std::count(alive.begin(), alive.end(), b), 0) << "step " << step;
        if (std::find(seen.begin(), seen.end(), b) == seen.end()) seen.push_back(b);
        alive.push_back(b);
        if (alive.size() > 3) {
            type.release(alive.front());
            alive.erase(alive.begin());
        }
    }
    EXPECT_EQ(seen.size(), 4u);
    for (Behaviour* b : alive) type.release(b);
}

TEST(BehaviourList, KeepsOrderAcrossTheInlineAndSpilledSizesWhenReused) {
    // One slot reused by objects with different numbers of behaviours, in and out of the
    // heap list, as a reused slot is in play.
    Behaviour items[6];
    BehaviourList list;
    for (size_t count : {1u, 3u, 2u, 5u, 0u, 2u, 6u, 1u}) {
        list.clear();
        for (size_t i = 0; i < count; ++i) list.push_back(&items[i]);
        ASSERT_EQ(list.size(), count);
        EXPECT_EQ(list.empty(), count == 0);
        std::vector<Behaviour*> seen(list.begin(), list.end());
        std::vector<Behaviour*> want;
        for (size_t i = 0; i < count; ++i) want.push_back(&items[i]);
        EXPECT_EQ(seen, want) << count << " behaviours";
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(list[i], &items[i]);
    }
}

// A parent chain never loops: putting an object under itself or its own grandchild is refused,
// so walks up the hierarchy always end.
TEST(WorldHierarchy, AnObjectCannotGoUnderItselfOrItsOwnDescendant) {
    World w;
    GameObject& root = w.create(intern("Root"));
    GameObject& kid = w.create(intern("Kid"));
    GameObject& grandkid = w.create(intern("Grandkid"));
    w.set_parent(kid, &root, false);
    w.set_parent(grandkid, &kid, false);
    for (GameObject* below : {&root, &grandkid}) {
        w.set_parent(root, below, false);
        EXPECT_TRUE(root.parent().null());
    }
    root.set_active(false);
    EXPECT_FALSE(w.active_in_hierarchy(grandkid));
    EXPECT_EQ(w.get(grandkid.parent()), &kid);
}

TEST(WorldReuse, AColliderKeepsItsShapeAndOnlyItsSwitchChangesAndGoesWithItsSlot) {
    struct Case { const char* what; ColliderShape shape; };
    ColliderShape box, circle;
    box.size = {0.3f, 0.15f};
    box.offset = {0.5f, -0.25f};
    circle.kind = ColliderShape::Kind::Circle;
    circle.radius = 0.4f;
    circle.offset = {-1, 2};
    for (const Case& c : {Case{"box", box}, Case{"circle", circle}}) {
        World w;
        GameObject& o = w.create(intern("Thing"));
        w.set_collider(o, Collider{c.shape, true, 3});
        std::optional<Collider> got = o.collider();
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->shape.kind, c.shape.kind) << c.what;
        if (c.shape.kind == ColliderShape::Kind::Box) EXPECT_EQ(got->shape.size, c.shape.size) << c.what;
        else EXPECT_EQ(got->shape.radius, c.shape.radius) << c.what;
        EXPECT_EQ(got->shape.offset, c.shape.offset) << c.what;
        EXPECT_EQ(got->layer, 3) << c.what;
        o.set_collider_enabled(false);
        EXPECT_FALSE(o.collider_enabled()) << c.what;
        EXPECT_TRUE(o.has_collider()) << c.what << ": switched off, still there";
        o.set_collider_enabled(true);
        EXPECT_TRUE(o.collider_enabled()) << c.what;
        // The next object in the slot starts without one, and switching on makes none.
        w.destroy(o);
        w.remove_destroyed();
        GameObject& next = w.create(intern("Next"));
        ASSERT_EQ(next.self.index, o.self.index) << c.what;
        next.set_collider_enabled(true);
        EXPECT_FALSE(next.has_collider()) << c.what;
        EXPECT_FALSE(next.collider_enabled()) << c.what;
    }
}

TEST(WorldReuse, EachObjectsColliderExtentIsTheOneTheWalksReadEvenPastTheTableOfShapes) {
    // The contact walk reads extents from a table of distinct ones; far more distinct extents
    // than it holds still read back as given.
    World w;
    GameObject& early = w.create(intern("Early"));
    GameObject& busy = w.create(intern("Busy"));
    Collider early_one{};
    early_one.shape.size = {0.25f, 2};
    early_one.shape.offset = {1, -1};
    w.set_collider(early, early_one);
    Collider c{};
    for (int i = 0; i < 70000; ++i) {
        c.shape.size = {1 + float(i) * 0.001f, 0.5f};
        w.set_collider(busy, c);
        if (i % 9973 != 0 && i != 69999) continue;
        EXPECT_EQ(w.collider_box(busy.self).size, c.shape.size) << i;
    }
    c.shape.kind = ColliderShape::Kind::Circle;
    c.shape.radius = 0.75f;
    w.set_collider(busy, c);
    EXPECT_EQ(w.collider_box(busy.self).size.x, 0.75f) << "a circle's radius";
    EXPECT_EQ(w.collider_box(early.self).size, early_one.shape.size);
    EXPECT_EQ(w.collider_box(early.self).offset, early_one.shape.offset);
}
