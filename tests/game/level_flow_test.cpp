// The level director: stages, waves that run across a stage change, pickups, and the win.
#include <gtest/gtest.h>
#include "enemy_game.h"
#include "game/player/player.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

// Inert wave clones and pickups: they stay where they were spawned, so they can be counted.
void add_inert(std::map<std::string, json>& f, std::initializer_list<const char*> names, const char* group) {
    // WA in group waves becomes templates/waves/WA.json, which a director field names as
    // "@waves/WA".
    for (const char* n : names) f[std::string("templates/") + group + "/" + n + ".json"] = {{"name", n}};
}

// The defaults go in first and the test's fields then replace them key by key, so a given Bonus
// array replaces the whole default one. The default chance of -1 drops nothing, which keeps
// pickups out of tests that do not ask for them.
json director(json fields) {
    json d = {{"Level", 0}, {"Bonus", json::array({"@bonus/P0", "@bonus/P1", "@bonus/P2", "@bonus/P3"})}, {"chance", -1}};
    for (auto& [k, v] : fields.items()) d[k] = v;
    return d;
}

// The map is returned by value, so a test can still add its own boxes to it, as the one-box test
// does with One.json.
std::map<std::string, json> level_files(json fields) {
    auto f = enemy_game_files(director(fields));
    add_inert(f, {"WA", "WB", "WL", "WU"}, "waves");
    add_inert(f, {"P0", "P1", "P2", "P3"}, "bonus");
    // A box that only the test empties, by calling Checkmyenemy.
    f["templates/boxes/Still.json"] = box_json({{"numberofenemies", 1}, {"Speeddown", 0}}, {});
    return f;
}

// Looks the box up by name on each call, so after a stage change it gives the new stage's box.
// Null means that no box is left.
game::Enemybox* current_box(Game& g) {
    GameObject* b = g.find("Box");
    return b ? b->get<game::Enemybox>() : nullptr;
}

// Adds up all four names because a drop may be any of them; the total does not depend on which one
// the roll picked.
size_t pickups(Game& g) {
    return g.count_named("P0") + g.count_named("P1") + g.count_named("P2") + g.count_named("P3");
}

}  // namespace

TEST(Managelevel, AOneBoxLevelIsWonByKillingItsGunnersAndPaysThreeSecondsLater) {
    // The null after the single box is the stage at which the level ends.
    auto f = level_files({{"Enemybox", json::array({"@boxes/One", nullptr})}});
    f["templates/boxes/One.json"] = box_json({{"Speeddown", 0}}, {gunner_json("G1", {{"Life", 2}}, {-2, 0}),
                                                                   gunner_json("G2", {{"Life", 2}}, {2, 0})});
    EnemyGame eg(f);
    Game& g = eg.g;
    ASSERT_TRUE(eg.director());
    ASSERT_TRUE(current_box(g));
    EXPECT_NEAR(g.pos(g.find("Box")).y, 11, 1e-4);
    GameObject* g1 = g.find("G1");
    GameObject* g2 = g.find("G2");
    // Each gunner gets two hits, with a frame after each one. The two kills together make the 20
    // points checked below.
    for (GameObject* gunner : {g1, g2}) {
        eg.hit(gunner, "Playerbullet1");
        g.frames(1);
        eg.hit(gunner, "Playerbullet1");
        g.frames(1);
    }
    EXPECT_EQ(g.manage().Score, 20);
    EXPECT_EQ(g.find("Score")->text->text, "SCORE : 20");
    EXPECT_FALSE(g.find("Box"));
    EXPECT_FALSE(g.find("Managelevel")) << "the director removes itself after the last box";
    ASSERT_TRUE(g.find("Player"));
    EXPECT_TRUE(g.find("Player")->get<game::Player>()->Moveup);

    g.frames(170);  // 2.83 s: the reward is not stored yet
    EXPECT_FALSE(g.find("Winmenu"));
    EXPECT_EQ(g.settings->get("Lock", 0), 0);
    // 170 + 15 = 185 frames, about 3.08 s, which is just past the three-second wait.
    g.frames(15);
    EXPECT_TRUE(g.find("Winmenu"));
    EXPECT_EQ(g.manage().Lock, 2);
    EXPECT_EQ(g.manage().Gem, 25);
    EXPECT_EQ(g.settings->get("Lock", 0), 2);
    EXPECT_EQ(g.settings->get("Gem", 0), 25);
}

TEST(Managelevel, WavesComeAtTheirPointsEveryHalfSecondEightInAll) {
    EnemyGame eg(level_files({{"Enemybox", json::array({"@boxes/Still", nullptr})},
                              {"Rightenemies", json::array({"@waves/WA", nullptr})},
                              {"Leftenemies", json::array({"@waves/WL", nullptr})},
                              {"Upenemies", json::array({"@waves/WU", nullptr})}}));
    Game& g = eg.g;
    g.frames(26);  // 0.45 s since the director started
    EXPECT_EQ(g.count_named("WA") + g.count_named("WL") + g.count_named("WU"), 0u);
    // Now 32 frames have run, a little over half a second: enough for one clone at each point, but
    // too early for a second.
    g.frames(6);
    EXPECT_EQ(g.count_named("WA"), 1u);
    EXPECT_EQ(g.count_named("WL"), 1u);
    EXPECT_EQ(g.count_named("WU"), 1u);
    EXPECT_EQ(g.pos(g.find("WA")), (Vec3{-6, -2, 0}));
    EXPECT_EQ(g.pos(g.find("WL")), (Vec3{6, -2, 0}));
    EXPECT_EQ(g.pos(g.find("WU")), (Vec3{0, 11, 0}));
    // Eight clones at half-second steps need about 4 s. Waiting longer shows that the wave stops
    // at eight and has not merely got that far.
    g.seconds(6);
    for (const char* w : {"WA", "WL", "WU"}) EXPECT_EQ(g.count_named(w), 8u) << w;
    game::Managelevel& d = *eg.director();
    EXPECT_FALSE(d.instantiatRight || d.instantiatLeft || d.instantiatUp);
    EXPECT_EQ(d.Count1 + d.Count2 + d.Count3, 0);
}

TEST(Managelevel, AWaveRunningIntoTheNextStageFinishesItsEightOrStopsWhenTheSlotIsEmpty) {
    // The first stage's wave has spawned 4 clones when its box is emptied.
    struct Case { const char* name; json right; size_t next_clones; };
    // With a wave in the next slot the count runs on from 4 to 8, so 4 clones of WB follow. With
    // nothing in the slot none follow, whether it holds null or lies past the end of the array.
    const Case cases[] = {
        {"next stage has its own wave: the two merge", json::array({"@waves/WA", "@waves/WB", nullptr}), 4},
        {"next stage's slot is empty: the wave stops", json::array({"@waves/WA", nullptr, nullptr}), 0},
        {"the array ends before the next stage: the wave stops", json::array({"@waves/WA"}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyGame eg(level_files({{"Enemybox", json::array({"@boxes/Still", "@boxes/Still", nullptr})}, {"Rightenemies", c.right}}));
        Game& g = eg.g;
        // The limit of 300 frames ends the loop if no wave comes, and the assertion after it then
        // reports the failure.
        for (int i = 0; i < 300 && g.count_named("WA") < 4; ++i) g.frames(1);
        ASSERT_EQ(g.count_named("WA"), 4u);
        // Still counts one enemy, so a single call empties the box and ends the stage.
        current_box(g)->Checkmyenemy();
        g.frames(1);
        game::Managelevel& d = *eg.director();
        EXPECT_EQ(d.Level, 1);
        EXPECT_EQ(d.Count1, 4) << "a flag set again does not restart the count";
        // Four clones remain at most, about 2 s of spawning, so 5 s is ample for the wave to
        // finish.
        g.seconds(5);
        EXPECT_EQ(g.count_named("WA"), 4u);
        EXPECT_EQ(g.count_named("WB"), c.next_clones);
        EXPECT_FALSE(d.instantiatRight);
        EXPECT_EQ(d.Count1, 0);
        EXPECT_EQ(d.Timer1, 0);
    }
}

TEST(Managelevel, BonusRollsDropByChanceAtTheStartOfEachStageButNotAtTheEnd) {
    struct Case { int chance; size_t at_start, after_second_stage, after_end; };
    // At chance 100 each stage start drops one pickup: 1, then 2. The null stage drops none, so
    // the total stays 2.
    const Case cases[] = {{100, 1, 2, 2}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chance);
        EnemyGame eg(level_files({{"Enemybox", json::array({"@boxes/Still", "@boxes/Still", nullptr})}, {"chance", c.chance}}));
        Game& g = eg.g;
        EXPECT_EQ(pickups(g), c.at_start);
        current_box(g)->Checkmyenemy();
        g.frames(1);
        EXPECT_EQ(pickups(g), c.after_second_stage);
        current_box(g)->Checkmyenemy();
        g.frames(1);
        EXPECT_EQ(pickups(g), c.after_end);
        EXPECT_FALSE(g.find("Managelevel"));
        for (Handle h : g.world().order()) {
            GameObject* o = g.world().get(h);
            // Two characters starting with P picks out P0 to P3 and passes over Player. Handles
            // whose object is gone are skipped.
            if (!o || o->name_str().size() != 2 || o->name_str()[0] != 'P') continue;
            Vec3 p = g.pos(o);
            EXPECT_GE(p.x, -4);
            EXPECT_LE(p.x, 4);
            EXPECT_EQ(p.y, 11.5f);
        }
    }
}

TEST(Managelevel, TimedPickupsComeEveryAutoBonusTimerWhateverTheChance) {
    EnemyGame eg(level_files({{"Enemybox", json::array({"@boxes/Still", nullptr})}, {"AutoBonus", true}, {"AutoBonusTimer", 5}}));
    Game& g = eg.g;
    g.seconds(4.9);
    EXPECT_EQ(pickups(g), 0u);
    // 5.1 s have passed, so the first timer has run out. Ten seconds later, at 15.1 s, the pickups
    // due at 5, 10 and 15 s make three.
    g.seconds(0.2);
    EXPECT_EQ(pickups(g), 1u);
    g.seconds(10);
    EXPECT_EQ(pickups(g), 3u);
    g.engine().set_time_scale(0);
    // At normal speed these 20 s would bring four more pickups.
    g.seconds(20);
    EXPECT_EQ(pickups(g), 3u) << "paused game time runs no pickup clock";
    g.engine().set_time_scale(1);
}
