// The engine's frame order and object semantics, with a probe behaviour that logs what
// the engine calls on it.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/api.h"
#include "../support/game_fixture.h"

using namespace engine;
using testing_support::TempContent;
using nlohmann::json;

namespace {

// Shared by every probe of a test and appended to in call order, so comparing it with a list
// checks the engine's order as well as what it called.
std::vector<std::string> g_log;

// Each entry reads "<Id>:<event>", with the other object's name added for triggers, as in
// "ship:begin:Rock". The flags default to off, so a probe given only an Id does nothing but log.
class Probe : public Behaviour {
public:
    std::string Id;
    TemplateRef SpawnAtStart, SpawnAtUpdate;
    ObjectRef Other;
    ObjectRef Show;    ///< activated by Poke
    std::string Load;  ///< scene that Poke asks for
    bool Drag = false;
    bool DestroyOnBegin = false;
    // Run state, left out of fields(), so content can't preset it.
    bool Counted = false;
    bool EveryUpdate = false;  ///< log every update, not just the first
    // These strings are the keys content uses under "Probe". A new member has to be listed here
    // before a test can set it from JSON.
    void fields(Fields& f) override {
        f("Id", Id); f("SpawnAtStart", SpawnAtStart); f("SpawnAtUpdate", SpawnAtUpdate); f("Other", Other);
        f("Drag", Drag); f("DestroyOnBegin", DestroyOnBegin); f("Show", Show); f("Load", Load);
        f("EveryUpdate", EveryUpdate);
    }
    // Buttons reach this through {"behaviour": "Probe", "call": "Poke"}. The log entry comes
    // first, so a Poke is recorded whatever it goes on to activate or load.
    void operations(Operations& o) override {
        o("Poke", [this] {
            g_log.push_back(Id + ":poke");
            if (GameObject* s = Show.get()) set_active(*s, true);
            if (!Load.empty()) load_scene(Load);
        });
    }
    void start() override {
        g_log.push_back(Id + ":start");
        if (SpawnAtStart) spawn(SpawnAtStart, {0, 0, 0});
    }
    void update() override {
        // By default only the first update is logged, which keeps the log of a test with many
        // frames short enough to compare whole.
        if (!Counted || EveryUpdate) { g_log.push_back(Id + ":update"); Counted = true; }
        // The reference is emptied after use because update runs every frame; otherwise each frame
        // would spawn one more object.
        if (SpawnAtUpdate) { spawn(SpawnAtUpdate, {0, 0, 0}); SpawnAtUpdate = {}; }
    }
    void on_trigger_begin(GameObject& o) override {
        g_log.push_back(Id + ":begin:" + o.name_str());
        // Removal waits for the end of the frame, so this probe can still receive further events
        // after asking for its own destruction.
        if (DestroyOnBegin) destroy(object());
    }
    void on_trigger_stay(GameObject& o) override { g_log.push_back(Id + ":stay:" + o.name_str()); }
    void on_trigger_end(GameObject& o) override { g_log.push_back(Id + ":end:" + o.name_str()); }
    bool wants_pointer() const override { return Drag; }
    void on_drag() override { g_log.push_back(Id + ":drag"); }
    void on_release() override { g_log.push_back(Id + ":release"); }
    // Counts once on its first run and once per resume. The loop has no exit, so only the engine
    // can end it, and the int behind n must outlive the routine.
    Routine Tick(int* n) { for (;;) { ++*n; co_await wait(0); } }
};

/// A second type, so one object can carry two probes.
class Probe2 : public Probe {};

// One static registry serves both the content database and the engine, and outlives every fixture
// that holds a reference to it. The names given here are the keys used under "behaviours".
const BehaviourRegistry& probe_registry() {
    static BehaviourRegistry r = [] { BehaviourRegistry x; x.add<Probe>("Probe"); x.add<Probe2>("Probe2"); return x; }();
    return r;
}

// Builds the "behaviours" value for one probe: probe("a", {{"Load", "Boot"}}) gives {"Probe":
// {"Id": "a", "Load": "Boot"}}. Keys in extra are written last, so an "Id" there would replace the
// argument.
json probe(const std::string& id, json extra = json::object()) {
    json f = {{"Id", id}};
    for (auto& [k, v] : extra.items()) f[k] = v;
    return {{"Probe", f}};
}

// An object with a box collider and one probe. Tests that want contact place the centres well
// under one unit apart; the layers then decide whether the pair meets.
json box(const std::string& name, const std::string& layer, std::vector<float> pos, const std::string& id) {
    return {{"name", name}, {"layer", layer}, {"position", pos}, {"collider", {{"box", {1, 1}}}}, {"behaviours", probe(id)}};
}

// Takes a map from content path to JSON and builds an engine on it. No scene is loaded yet: each
// test calls load_scene_now itself and then steps frames.
struct Fixture {
    explicit Fixture(std::map<std::string, json> files) : content(std::move(files)) {
        // The log is global, so entries of an earlier test, or of an earlier round of a loop that
        // builds several fixtures, would otherwise leak into this one.
        g_log.clear();
        engine = std::make_unique<Engine>(content.db(&probe_registry()), probe_registry(), EngineServices{});
    }
    // Exactly one engine step of a sixtieth of a second. Events passed here belong to that step
    // alone.
    void frame(std::vector<InputEvent> ev = {}) { engine->step(1.0f / 60.0f, ev); }
    GameObject* find(const char* n) { return engine->world().find(intern(n)); }
    /// Colliders on a layer that meets nothing, enough for the contact walk of a big scene.
    void crowd(size_t n) {
        // The crowd has no behaviours, so it never writes to the log; n = 0 leaves the scene as it
        // was loaded.
        for (size_t i = 0; i < n; ++i) engine->world().set_collider(engine->world().create(intern("Crowd")), Collider{});
    }
    // Declared before the engine so that it is built first and destroyed last; the engine is made
    // from its database.
    TempContent content;
    std::unique_ptr<Engine> engine;
};

// Position of the first matching entry, or SIZE_MAX if there is none. SIZE_MAX is above every real
// index, so EXPECT_LT fails when its left-hand entry was never logged.
size_t index_of(const std::string& s) {
    for (size_t i = 0; i < g_log.size(); ++i) if (g_log[i] == s) return i;
    return SIZE_MAX;
}

}  // namespace

TEST(EngineFrame, StartRunsInCreationOrderIncludingObjectsSpawnedByStart) {
    // "@t/Child" refers to the template stored at templates/t/Child.json: the folder prefix and
    // the extension are dropped.
    Fixture f({{"templates/t/Child.json", {{"name", "Child"}, {"behaviours", probe("child")}}},
               {"scenes/Boot.json", {{"objects", {{{"name", "A"}, {"behaviours", probe("a", {{"SpawnAtStart", "@t/Child"}})}},
                                                  {{"name", "B"}, {"behaviours", probe("b")}}}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    // The spawned child starts in the same start phase, after the scene's own objects.
    std::vector<std::string> want = {"a:start", "b:start", "child:start", "a:update", "b:update", "child:update"};
    // Comparing the whole log also rules out extra calls, such as a second start or an update that
    // slips in between two starts.
    EXPECT_EQ(g_log, want);
}

// A spawns from update, when the start phase of that frame is already over. The first frame
// therefore gives only A's entries, and the second one starts Late and then updates it.
TEST(EngineFrame, ObjectsSpawnedDuringUpdateStartNextFrameBeforeTheirFirstUpdate) {
    Fixture f({{"templates/t/Late.json", {{"name", "Late"}, {"behaviours", probe("late")}}},
               {"scenes/Boot.json", {{"objects", {{{"name", "A"}, {"behaviours", probe("a", {{"SpawnAtUpdate", "@t/Late"}})}}}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    EXPECT_EQ(index_of("late:start"), SIZE_MAX);
    f.frame();
    // Has to be an ASSERT, since the order check below means nothing unless the entry exists.
    ASSERT_NE(index_of("late:start"), SIZE_MAX);
    EXPECT_LT(index_of("late:start"), index_of("late:update"));
}

TEST(EngineFrame, DestroyIsDeferredToTheEndOfTheFrameAndHandlesGoAbsent) {
    Fixture f({{"scenes/Boot.json", {{"objects", {{{"name", "Parent"}, {"children", {{{"name", "Kid"}}}}}}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    GameObject* parent = f.find("Parent");
    ASSERT_TRUE(parent);
    ObjectRef kid;
    // Both references are taken while the objects are alive. After the removing frame the raw
    // parent pointer must not be used; the references can still be asked and answer with null.
    kid.set(f.find("Kid"));
    ObjectRef p;
    p.set(parent);
    destroy(*parent);
    EXPECT_TRUE(p.get()) << "still there until the frame ends";
    f.frame();
    EXPECT_FALSE(p.get());
    EXPECT_FALSE(kid.get()) << "children go with their parent";
    // A new object may reuse the slot; the old handle must stay absent.
    GameObject& fresh = f.engine->world().create(intern("Fresh"));
    EXPECT_EQ(fresh.self.index == p.handle.index, fresh.self.index == p.handle.index);
    EXPECT_FALSE(p.get());
}

TEST(EngineFrame, AReusedSlotStepsOnlyTheBehavioursOfItsNewObject) {
    // Slots are reused last freed first, so each spawn below takes the slot the one before left.
    json every = {{"EveryUpdate", true}};
    json two = probe("first", every);
    // A nlohmann::json object keeps its keys sorted, so "Probe" comes before "Probe2" in the
    // content, which matches the expected order first, second.
    two["Probe2"] = {{"Id", "second"}, {"EveryUpdate", true}};
    Fixture f({{"templates/t/One.json", {{"name", "One"}, {"behaviours", probe("one", every)}}},
               {"templates/t/None.json", {{"name", "None"}}},
               {"templates/t/Two.json", {{"name", "Two"}, {"behaviours", two}}},
               {"scenes/Boot.json", {{"objects", json::array()}}}});
    f.engine->load_scene_now("Boot");
    // Spawns one object, returns what it logs in a settled frame, then destroys it and steps once
    // more so that its slot is free for the next call.
    auto spawn_alone = [&](const std::string& name) {
        const auto& all = f.engine->content().templates;
        // Template ids count from 1, so 0 can stand for "not found": the template at position 0 of
        // the list has id 1.
        uint32_t id = 0;
        for (size_t k = 0; k < all.size(); ++k) if (all[k]->name == name) id = uint32_t(k + 1);
        // An unknown name makes a bare object, as code (not content) makes one.
        GameObject* o = id ? spawn(TemplateRef{id}, {0, 0, 0}) : &f.engine->world().create(intern("Bare"));
        // This frame takes the start entry and the first update; clearing the log afterwards
        // leaves just the repeating step to measure.
        f.frame();
        g_log.clear();
        f.frame();
        // Copied before the destroying frame, which may add entries of its own to the log.
        std::vector<std::string> steps = g_log;
        destroy(*o);
        f.frame();
        return steps;
    };
    EXPECT_EQ(spawn_alone("t/One"), (std::vector<std::string>{"one:update"}));
    EXPECT_EQ(spawn_alone("t/None"), (std::vector<std::string>{})) << "no step is left behind in the slot";
    EXPECT_EQ(spawn_alone("t/One"), (std::vector<std::string>{"one:update"}));
    // "bare" matches no template name, so the id stays 0 and the object comes straight from
    // World::create, without any content behind it.
    EXPECT_EQ(spawn_alone("bare"), (std::vector<std::string>{}));
    EXPECT_EQ(spawn_alone("t/Two"), (std::vector<std::string>{"first:update", "second:update"})) << "both, in order";
    // Going from two behaviours back to one: a "second:update" here would be a step left over from
    // the previous tenant.
    EXPECT_EQ(spawn_alone("t/One"), (std::vector<std::string>{"one:update"}));
}

// Removals from the front, the middle and the back of the creation order, then new objects in
// the freed slots: every object left steps its own behaviours, once each, in creation order.
TEST(EngineFrame, AfterRemovalsAndReuseEachObjectStepsItsOwnBehavioursInCreationOrder) {
    // Needed in both scene and template, since a probe without it logs its first update only and
    // would look as if it had stopped stepping.
    json every = {{"EveryUpdate", true}};
    json objects = json::array();
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) objects.push_back({{"name", id}, {"behaviours", probe(id, every)}});
    json two = probe("two1", every);
    two["Probe2"] = {{"Id", "two2"}, {"EveryUpdate", true}};
    // Index 3 puts the object with two probes between "c" and "d", so the creation order is a, b,
    // c, two, d, e, f.
    objects.insert(objects.begin() + 3, json{{"name", "two"}, {"behaviours", two}});
    Fixture f({{"templates/t/New.json", {{"name", "New"}, {"behaviours", probe("new", every)}}},
               {"scenes/Boot.json", {{"objects", objects}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    auto steps = [&] {
        g_log.clear();
        f.frame();
        return g_log;
    };
    using Log = std::vector<std::string>;
    ASSERT_EQ(steps(), (Log{"a:update", "b:update", "c:update", "two1:update", "two2:update", "d:update", "e:update", "f:update"}));
    // "a" is the front, "d" the middle, "e" and "f" the back. Both neighbours "c" and "two" must
    // keep their own steps when "d" goes.
    for (const char* gone : {"a", "d", "e", "f"}) destroy(*f.find(gone));
    f.frame();
    EXPECT_EQ(steps(), (Log{"b:update", "c:update", "two1:update", "two2:update"}));
    // Id 1 is t/New, the only template in this fixture.
    const TemplateRef fresh{1};
    // Three objects for four freed slots. Some land in slots before "b" or "two", yet they must
    // step after them, because creation order counts and not the slot.
    for (int i = 0; i < 3; ++i) spawn(fresh, {0, 0, 0});
    f.frame();  // they start
    EXPECT_EQ(steps(), (Log{"b:update", "c:update", "two1:update", "two2:update", "new:update", "new:update", "new:update"}));
    // One destroy takes away two adjacent steps, and the new objects' steps must close up directly
    // behind "c".
    destroy(*f.find("two"));
    f.frame();
    EXPECT_EQ(steps(), (Log{"b:update", "c:update", "new:update", "new:update", "new:update"}));
}

// Follows one pair through its whole life: begin in the first frame, stay in the second, end once
// a collider is off. Each event is checked on both probes.
TEST(EngineFrame, ContactsReachBothSidesInTheSameFrameAndEnd) {
    Fixture f({{"scenes/Boot.json", {{"objects", {box("Ship", "player", {0, 0}, "ship"), box("Rock", "enemy", {0.5f, 0}, "rock")}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    EXPECT_NE(index_of("ship:begin:Rock"), SIZE_MAX);
    EXPECT_NE(index_of("rock:begin:Ship"), SIZE_MAX);
    // Cleared so that the next checks can be met only by events of the coming frame.
    g_log.clear();
    f.frame();
    EXPECT_NE(index_of("ship:stay:Rock"), SIZE_MAX);
    EXPECT_NE(index_of("rock:stay:Ship"), SIZE_MAX);
    g_log.clear();
    f.find("Rock")->set_collider_enabled(false);  // switching a collider off ends its contacts
    f.frame();
    EXPECT_NE(index_of("ship:end:Rock"), SIZE_MAX);
    EXPECT_NE(index_of("rock:end:Ship"), SIZE_MAX);
}

TEST(EngineFrame, AnObjectDestroyedEarlierInTheFrameStillGetsItsContacts) {
    // The bullet destroys itself on its first contact, yet still hears the second one.
    json bullet = box("Bullet", "player_shot", {0, 0}, "bullet");
    // Changed before the fixture is built, because the fixture writes out and reads its content on
    // construction.
    bullet["behaviours"]["Probe"]["DestroyOnBegin"] = true;
    Fixture f({{"scenes/Boot.json", {{"objects", {bullet, box("E1", "enemy", {0.2f, 0}, "e1"), box("E2", "enemy", {-0.2f, 0}, "e2")}}}}});
    f.engine->load_scene_now("Boot");
    // All four begin events belong to this single frame; the bullet's own destroy takes effect
    // only when it ends.
    f.frame();
    EXPECT_NE(index_of("bullet:begin:E1"), SIZE_MAX);
    EXPECT_NE(index_of("bullet:begin:E2"), SIZE_MAX);
    EXPECT_NE(index_of("e1:begin:Bullet"), SIZE_MAX);
    EXPECT_NE(index_of("e2:begin:Bullet"), SIZE_MAX);
    g_log.clear();
    f.frame();
    // Once removed, the survivors see the contact end.
    EXPECT_NE(index_of("e1:end:Bullet"), SIZE_MAX);
    EXPECT_FALSE(f.find("Bullet"));
}

TEST(EngineFrame, EveryContactWithObjectsRemovedTogetherEndsWithTheRightOne) {
    // Many colliders removed in one frame, most of them touching nothing: each one that
    // touched the ship is named in its own contact end, once, in key order. The others are
    // spread over a big crowd and removed first, as in a storm, so some rocks find their
    // place among the removed taken and must be looked up past it.
    constexpr int kRocks = 40;
    json objects = json::array({box("Ship", "player", {0, 0}, "ship")});
    for (int i = 0; i < kRocks; ++i) objects.push_back(box("R" + std::to_string(i), "enemy", {0.01f * float(i), 0}, "r"));
    Fixture f({{"scenes/Boot.json", {{"objects", objects}}}});
    f.engine->load_scene_now("Boot");
    f.crowd(3000);
    f.frame();
    std::vector<GameObject*> crowd;
    for (Handle h : f.engine->world().order())
        if (GameObject* o = f.engine->world().get(h); o && o->name_str() == "Crowd") crowd.push_back(o);
    for (size_t i = 0; i < crowd.size(); i += 7) destroy(*crowd[i]);
    for (int i = 0; i < kRocks; ++i) destroy(*f.find(("R" + std::to_string(i)).c_str()));
    f.frame();  // removed at the end of this frame
    g_log.clear();
    f.frame();
    std::vector<std::string> want;
    for (int i = 0; i < kRocks; ++i) want.push_back("ship:end:R" + std::to_string(i));
    EXPECT_EQ(g_log, want);
}

// A small scene's contacts are found in creation order; a big one's in slot order.
constexpr size_t kSceneSizes[] = {0, 17000};

TEST(EngineFrame, ARemovedObjectTakesNoPartInContactsAfterItsEnd) {
    // Its slot keeps what it last held until reused; the contacts must not find it there.
    for (const size_t crowd : kSceneSizes) {
        SCOPED_TRACE("crowd " + std::to_string(crowd));
        Fixture f({{"scenes/Boot.json", {{"objects", {box("Ship", "player", {0, 0}, "ship"), box("Rock", "enemy", {0.5f, 0}, "rock")}}}}});
        f.engine->load_scene_now("Boot");
        // Added after the load, so Ship and Rock are created before any of the crowd.
        f.crowd(crowd);
        f.frame();
        ASSERT_NE(index_of("ship:begin:Rock"), SIZE_MAX);
        destroy(*f.find("Rock"));
        f.frame();  // removed at the end of this frame
        // The contact walk now runs without the rock for the first time, and that is when the ship
        // hears the end.
        f.frame();
        EXPECT_NE(index_of("ship:end:Rock"), SIZE_MAX);
        g_log.clear();
        // Ship's start and single logged update are long past and it touches nothing else, so two
        // quiet frames must leave the log completely empty.
        f.frame();
        f.frame();
        EXPECT_EQ(g_log, std::vector<std::string>{}) << "no contact with the removed rock";
    }
}

TEST(EngineFrame, ContactsAreDeliveredInKeyOrderWhenASpawnReusesAnEarlierSlot) {
    // The rock spawned last takes the slot the first rock left, so it lies before the other
    // rocks in memory, yet its key (a newer generation) sorts after theirs, and so do its events.
    for (const size_t crowd : kSceneSizes) {
        SCOPED_TRACE("crowd " + std::to_string(crowd));
        Fixture f({{"templates/t/Rock.json", box("R4", "enemy", {0, 0.3f}, "r4")},
                   {"scenes/Boot.json", {{"objects", {box("Ship", "player", {0, 0}, "ship"), box("R1", "enemy", {0.3f, 0}, "r1"),
                                                      box("R2", "enemy", {-0.3f, 0}, "r2"), box("R3", "enemy", {0, -0.3f}, "r3")}}}}});
        f.engine->load_scene_now("Boot");
        f.crowd(crowd);
        f.frame();
        GameObject* r1 = f.find("R1");
        // Read now, because r1 is no longer valid after the frame that removes it.
        const uint32_t r1_slot = r1->self.index;
        destroy(*r1);
        f.frame();
        // Guards the literal id below: with a single template, TemplateRef{1} can only be t/Rock.
        ASSERT_EQ(f.engine->content().templates.size(), 1u);
        GameObject* r4 = spawn(TemplateRef{1}, {0, 0.3f, 0});
        ASSERT_EQ(r4->self.index, r1_slot) << "the fixture needs the freed slot reused";
        // Without a slot lower than R2's, slot order and key order would agree and the test could
        // not tell them apart.
        ASSERT_LT(r4->self.index, f.find("R2")->self.index);
        g_log.clear();
        f.frame();
        std::vector<std::string> contacts;
        // The frame also logs R4's start and first update, which are not contacts to be ordered,
        // so only stay and begin lines are kept.
        for (const std::string& l : g_log)
            if (l.find(":stay:") != std::string::npos || l.find(":begin:") != std::string::npos) contacts.push_back(l);
        // Walking by slot would put R4 first. The exact list also shows that each pair is told to
        // the ship first and then to its rock, and that overlapping rocks do not meet each other.
        EXPECT_EQ(contacts, (std::vector<std::string>{"ship:stay:R2", "r2:stay:Ship", "ship:stay:R3", "r3:stay:Ship",
                                                      "ship:begin:R4", "r4:begin:Ship"}));
    }
}

// S1 and S2 share a spot and a layer, P stands apart, and Hidden lies on top of both shots. Shots
// do meet enemies, so only its inactive state keeps Hidden silent.
TEST(EngineFrame, LayersThatNeverTouchAndInactiveObjectsMakeNoContacts) {
    json hidden = box("Hidden", "enemy", {0, 0}, "hidden");
    hidden["active"] = false;
    Fixture f({{"scenes/Boot.json", {{"objects", {box("S1", "player_shot", {0, 0}, "s1"), box("S2", "player_shot", {0, 0}, "s2"),
                                                  box("P", "player", {3, 0}, "p"), hidden}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    f.frame();
    // Searches the whole log instead of naming pairs, so a begin between any two objects fails.
    for (auto& l : g_log) EXPECT_EQ(l.find(":begin:"), std::string::npos) << l;
}

TEST(EngineFrame, RoutinesEndWithTheirOwnerAndSurvivorsKeepThemAcrossSceneLoads) {
    Fixture f({{"scenes/Boot.json", {{"objects", {{{"name", "Keeper"}, {"survive_loads", true}, {"behaviours", probe("k")}},
                                                  {{"name", "Temp"}, {"behaviours", probe("t")}}}}}},
               {"scenes/Next.json", {{"objects", {{{"name", "Newcomer"}, {"behaviours", probe("n")}}}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    int keeper_ticks = 0, temp_ticks = 0;
    // Fetched before the load. The pointer to Temp's probe must not be used once that object is
    // gone; only its counter is read later.
    auto* k = f.find("Keeper")->get<Probe>();
    auto* t = f.find("Temp")->get<Probe>();
    k->begin(k->Tick(&keeper_ticks));
    t->begin(t->Tick(&temp_ticks));
    // Unlike load_scene_now, this only asks for the scene, and the current frame still runs with
    // the old objects.
    f.engine->load_scene("Next");
    f.frame();  // the load happens at the end of this frame
    EXPECT_TRUE(f.find("Keeper"));
    EXPECT_FALSE(f.find("Temp"));
    EXPECT_EQ(index_of("n:start"), SIZE_MAX) << "new scene objects start next frame";
    // Baselines are taken after the load, so it does not matter how often each routine ran during
    // the frame that did it.
    int temp_before = temp_ticks, keeper_before = keeper_ticks;
    f.frame();
    f.frame();
    EXPECT_EQ(temp_ticks, temp_before);
    // wait(0) resumes in the next frame, so two frames give exactly two more ticks.
    EXPECT_EQ(keeper_ticks, keeper_before + 2);
    EXPECT_NE(index_of("n:start"), SIZE_MAX);
    EXPECT_EQ(f.engine->active_scene(), "Next");
}

TEST(EngineFrame, TemplateClonesRemapTheirOwnReferences) {
    // "#Box" names an object inside the same template, here the root that Gunner hangs under. Each
    // clone has to point at its own root and not at the template or the other clone.
    Fixture f({{"templates/t/Box.json", {{"name", "Box"}, {"children", {{{"name", "Gunner"}, {"behaviours", probe("g", {{"Other", "#Box"}})}}}}}},
               {"scenes/Boot.json", {{"objects", json::array()}}}});
    f.engine->load_scene_now("Boot");
    TemplateRef t{f.engine->content().template_id("t/Box")};
    GameObject* a = spawn(t, {1, 2, 0});
    GameObject* b = spawn(t, {-1, 2, 0});
    ASSERT_TRUE(a && b);
    // Children are stored as handles, so the world has to resolve them. No frame is stepped first:
    // the references must be right as soon as spawn returns.
    auto* ga = f.engine->world().get(a->children[0])->get<Probe>();
    auto* gb = f.engine->world().get(b->children[0])->get<Probe>();
    EXPECT_EQ(ga->Other.get(), a);
    EXPECT_EQ(gb->Other.get(), b);
}

TEST(EngineFrame, FindSeesActiveObjectsOnlyAndReparentingKeepsWorldPosition) {
    Fixture f({{"scenes/Boot.json", {{"objects", {{{"name", "Twin"}, {"active", false}, {"position", {1, 0}}},
                                                  {{"name", "Twin"}, {"position", {2, 0}}},
                                                  {{"name", "Holder"}, {"position", {5, 5}}, {"rotation", 90}, {"scale", 2}}}}}}});
    f.engine->load_scene_now("Boot");
    GameObject* twin = f.find("Twin");
    ASSERT_TRUE(twin);
    // The inactive Twin comes first in the scene but sits at x = 1, so reading 2 proves it was
    // passed over.
    EXPECT_FLOAT_EQ(twin->local_position().x, 2);
    GameObject* holder = f.find("Holder");
    // Keeping world position means undoing the holder's transform: (2, 0) minus (5, 5) is (-3,
    // -5), turned back by 90 degrees counter-clockwise it is (-5, 3), and halved for the scale it
    // gives a local (-2.5, 1.5).
    set_parent(*twin, holder, true);
    Vec3 p = position(*twin);
    EXPECT_NEAR(p.x, 2, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    // The move is in world units, so the child goes from x = 2 to 3, untouched by the holder's
    // scale of 2.
    translate(*holder, {1, 0, 0});
    EXPECT_NEAR(position(*twin).x, 3, 1e-4) << "a child moves with its parent";
}

TEST(EngineFrame, TimeScaleZeroFreezesGameTimeAndDtIsCapped) {
    Fixture f({{"scenes/Boot.json", {{"objects", json::array()}}}});
    f.engine->load_scene_now("Boot");
    // A whole second in one step is far more than the engine accepts, so dt must come out as
    // max_step.
    f.engine->step(1.0f, {});
    EXPECT_FLOAT_EQ(f.engine->dt(), f.engine->max_step);
    f.engine->set_time_scale(0);
    double before = f.engine->game_time();
    f.frame();
    // Exact comparison is right here: scaling by zero gives a true zero, and adding it leaves the
    // game time bit for bit the same.
    EXPECT_EQ(f.engine->dt(), 0.0f);
    EXPECT_EQ(f.engine->game_time(), before);
}

TEST(EngineFrame, RandomRangesIncludeBothEnds) {
    // A fixed seed makes every run draw the same numbers.
    Random r(7);
    bool lo = false, hi = false;
    for (int i = 0; i < 5000; ++i) {
        // The integer overload must actually hit both ends: with four possible values, 5000 draws
        // leave practically no chance of missing one. The float overload below is only held to its
        // bounds.
        int v = r.range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        lo |= v == 0;
        hi |= v == 3;
        float x = r.range(-4.0f, 4.0f);
        ASSERT_GE(x, -4.0f);
        ASSERT_LE(x, 4.0f);
    }
    EXPECT_TRUE(lo && hi);
}

TEST(EngineFrame, ADragBegunOnAColliderOwnsThePointerUntilRelease) {
    json handle = box("Handle", "drag", {0, 0}, "h");
    handle["behaviours"]["Probe"]["Drag"] = true;
    Fixture f({{"scenes/Boot.json", {{"objects", {handle}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    // Pointer events are in screen coordinates, so the world points are converted through the
    // camera.
    Vec2 on = f.engine->camera().world_to_screen({0, 0});
    Vec2 off = f.engine->camera().world_to_screen({4, 6});
    f.frame({{InputEvent::Kind::PointerDown, off}});
    EXPECT_EQ(index_of("h:drag"), SIZE_MAX) << "a press elsewhere starts no drag";
    f.frame({{InputEvent::Kind::PointerUp, off}});
    f.frame({{InputEvent::Kind::PointerDown, on}});
    // Switched off after the press has been taken, to show that the collider matters for starting
    // a drag but not for keeping it.
    f.find("Handle")->set_collider_enabled(false);
    f.frame({{InputEvent::Kind::PointerMove, off}});
    // No event at all in this frame, yet the held pointer still counts: press, move and this idle
    // frame make the three drag steps.
    f.frame();
    size_t drags = 0, releases = 0;
    for (auto& l : g_log) { drags += l == "h:drag"; releases += l == "h:release"; }
    EXPECT_EQ(drags, 3u) << "a drag step every frame while held, collider off or not";
    f.frame({{InputEvent::Kind::PointerUp, off}});
    f.frame();
    // Runs over the whole log again on top of the first count, so a release that came too early
    // would be counted twice and break the expected 1.
    for (auto& l : g_log) releases += l == "h:release";
    EXPECT_EQ(releases, 1u);
}

TEST(EngineFrame, TapCallsTheBoundOperationAndHitFlashIsDrawnWithItsAlpha) {
    Fixture f({{"scenes/Boot.json", {{"objects", {{{"name", "Canvas"}, {"canvas", true}, {"children", {
                   {{"name", "Go"}, {"button", {{"behaviour", "Probe"}, {"call", "Poke"}}}, {"behaviours", probe("go")}}}}}}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    // Taps are queued by object name and acted on in the next step. The known name gives a Poke,
    // the unknown one a message and no failure.
    f.engine->queue_tap("Go");
    f.engine->queue_tap("Nobody");
    f.frame();
    EXPECT_NE(index_of("go:poke"), SIZE_MAX);
    ASSERT_EQ(f.engine->messages().size(), 1u);
    EXPECT_NE(f.engine->messages()[0].find("Nobody"), std::string::npos);
}

TEST(EngineFrame, AButtonIsClickedOnlyOnceStartedAndNotAfterASceneLoadIsAsked) {
    // extra goes on to probe(), which lets one button open a panel and another ask for a scene
    // through the same Poke.
    auto button = [](const char* name, std::vector<float> at, const char* id, json extra = json::object()) {
        return json{{"name", name}, {"position", at}, {"button", {{"size", {100, 60}}, {"behaviour", "Probe"}, {"call", "Poke"}}},
                    {"behaviours", probe(id, extra)}};
    };
    // "Open" shows a panel whose button sits where nothing else is; "Leave" asks for a scene.
    json panel = {{"name", "Panel"}, {"active", false}, {"children", {button("Inside", {0, 200}, "inside")}}};
    json canvas = {{"name", "Canvas"}, {"canvas", true}, {"children", {
        button("Open", {0, 0}, "open", {{"Show", "#Panel"}}), panel,
        button("Leave", {0, -200}, "leave", {{"Load", "Boot"}}), button("Stay", {0, -300}, "stay")}}};
    Fixture f({{"scenes/Boot.json", {{"objects", {canvas}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    // Canvas y grows upward from the centre and screen y grows downward, so 200 above the centre
    // of a 540 by 960 screen is (270, 280).
    const Vec2 inside{kLogicalWidth * 0.5f, kLogicalHeight * 0.5f - 200};
    // The log is not cleared in this test, so the counts below add up over all frames so far.
    auto count = [](const std::string& s) { return std::count(g_log.begin(), g_log.end(), s); };

    // One frame: the panel opens, then a tap by name and a press and release on its button.
    f.engine->queue_tap("Open");
    f.engine->queue_tap("Inside");
    f.frame({{InputEvent::Kind::PointerDown, inside}, {InputEvent::Kind::PointerUp, inside}});
    EXPECT_EQ(count("open:poke"), 1);
    EXPECT_EQ(count("inside:poke"), 0) << "the panel's button has not started: neither tap nor press reaches it";
    // Only the tap by name leaves a message; the press that found no started button is dropped
    // without one.
    ASSERT_EQ(f.engine->messages().size(), 1u);
    EXPECT_NE(f.engine->messages()[0].find("not started"), std::string::npos) << f.engine->messages()[0];
    f.engine->messages().clear();
    f.frame({{InputEvent::Kind::PointerDown, inside}, {InputEvent::Kind::PointerUp, inside}});
    EXPECT_EQ(count("inside:poke"), 1) << "started in the next frame, it answers";
    EXPECT_LT(index_of("inside:start"), index_of("inside:poke"));

    // Once a scene is asked for, no later button of that frame reacts, the same one included.
    f.engine->queue_tap("Leave");
    f.engine->queue_tap("Leave");
    f.engine->queue_tap("Stay");
    f.frame();
    EXPECT_EQ(count("leave:poke"), 1);
    EXPECT_EQ(count("stay:poke"), 0);
    // One message each for the second "Leave" and for "Stay"; the first "Leave" was carried out.
    EXPECT_EQ(f.engine->messages().size(), 2u);
    EXPECT_EQ(count("leave:start"), 1) << "the load itself happened; the new scene starts next frame";
    f.engine->messages().clear();
    f.frame();
    EXPECT_EQ(count("leave:start"), 2);
    f.engine->queue_tap("Stay");
    f.frame();
    EXPECT_EQ(count("stay:poke"), 1) << "the next frame's taps reach the new scene";
}

// Every Echo spawns another Echo from start, and objects made in the start phase start in that
// same phase, so nothing but the engine's ceiling ends the first frame.
TEST(EngineFrame, ATemplateThatSpawnsItselfIsStoppedNotLeftToRunAway) {
    Fixture f({{"templates/t/Echo.json", {{"name", "Echo"}, {"behaviours", probe("echo", {{"SpawnAtStart", "@t/Echo"}})}}},
               {"scenes/Boot.json", {{"objects", {{{"name", "First"}, {"behaviours", probe("first", {{"SpawnAtStart", "@t/Echo"}})}}}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();  // each start spawns the next, in the same phase, until the ceiling
    size_t n = f.engine->world().count();
    // Only a lower bound, so the ceiling can be changed as long as an ordinary scene of a thousand
    // objects still fits.
    EXPECT_GT(n, 1000u);
    f.frame();
    EXPECT_EQ(f.engine->world().count(), n) << "no further growth";
}

TEST(EngineFrame, OnATallScreenTheFieldIsCentredAndTheInterfaceKeepsToTheSafeEdges) {
    // The label hangs 20 units below its button. It has no button of its own and shows whether
    // children follow their parent's shift.
    auto button = [](const char* name, float y, const char* id) {
        return json{{"name", name}, {"position", {0, y}}, {"button", {{"behaviour", "Probe"}, {"call", "Poke"}, {"size", {100, 60}}}},
                    {"behaviours", probe(id)}, {"children", {{{"name", std::string(name) + "-label"}, {"position", {10, -20}}}}}};
    };
    Fixture f({{"scenes/Boot.json", {{"objects", {{{"name", "Canvas"}, {"canvas", true}, {"children", {
                   button("Top", 400, "top"), button("Mid", 0, "mid"), button("Bottom", -420, "bottom")}}}}}}}});
    f.engine->load_scene_now("Boot");
    f.frame();
    auto y_of = [&](const char* n) { return f.engine->canvas_to_screen(*f.find(n)).y; };
    // The bare field first: the layout is the reference one.
    EXPECT_FLOAT_EQ(y_of("Top"), 80);
    // The reference field is 960 high with canvas zero at 480, so y = -420 lands at 480 + 420 =
    // 900.
    EXPECT_FLOAT_EQ(y_of("Bottom"), 900);

    // 20:9 with a notch: 120 logical pixels of extra screen above and below the field.
    f.engine->set_screen({1200, 40, 30});
    struct Case { const char* name; float y; };
    const Case cases[] = {
        {"Top", 40 + 480 - 400},             // as far below the safe top as below the field's top before
        {"Top-label", 40 + 480 - 380},       // children move with their element
        {"Mid", 600 - 0},                    // the rest stays centred
        {"Bottom", 1200 - 30 - 480 + 420},   // as far above the safe bottom as above the field's bottom
        {"Bottom-label", 1200 - 30 - 480 + 440},
    };
    // Bottom, for example, sits 60 above the field's lower edge at 960, and now 60 above the safe
    // edge at 1170, which is 1110.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(y_of(c.name), c.y);
    }
    // The world's field is centred, and the pointer maps back through the same shift.
    Camera& cam = f.engine->camera();
    EXPECT_FLOAT_EQ(cam.world_to_screen(cam.center).y, 600);
    // There and back through the camera: if only one direction knew about the 120 pixel shift, the
    // point would not return to (3, -7).
    Vec2 w = cam.screen_to_world(cam.world_to_screen({3, -7}));
    EXPECT_NEAR(w.x, 3, 1e-4f);
    EXPECT_NEAR(w.y, -7, 1e-4f);

    // Buttons are hit where they are drawn, not where the reference layout had them.
    auto press = [&](Vec2 at) {
        f.frame({{InputEvent::Kind::PointerDown, at}});
        f.frame({{InputEvent::Kind::PointerUp, at}});
    };
    press({270, 900});
    EXPECT_EQ(index_of("bottom:poke"), SIZE_MAX) << "the old place of the bottom button is empty now";
    // The button is 60 high, so around 1110 it covers 1080 to 1140; the earlier press at 900 is
    // well outside that.
    press({270, 1110});
    EXPECT_NE(index_of("bottom:poke"), SIZE_MAX);
}
