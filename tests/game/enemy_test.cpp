// The formation box's descent, sweep and count, and the gunner's fire patterns, hits,
// death and fall-out.
#include <algorithm>
#include <gtest/gtest.h>
#include "enemy_game.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

// Entries in extra replace generated files of the same path, since they are assigned after the
// base set is built. Without a director the level has no "Startgame" object, so a test spawns its
// own boxes and gunners; with one, the first box is already in the scene once EnemyGame is
// constructed.
std::map<std::string, json> files_with(std::map<std::string, json> extra, json director = nullptr) {
    auto f = enemy_game_files(director);
    for (auto& [k, v] : extra) f[k] = v;
    return f;
}

// Both accessors dereference the component directly, so the object must exist and carry that
// behaviour; a test calls g.find or ASSERT_TRUE first where the object might be gone.
game::Enemybox& box_of(GameObject* o) { return *o->get<game::Enemybox>(); }
game::Enemy& enemy_of(GameObject* o) { return *o->get<game::Enemy>(); }

// Collects matching objects in world order, skipping handles that no longer resolve and objects
// already marked destroyed. The pointers are meant for use before the next frame runs.
std::vector<GameObject*> named(Game& g, const char* name) {
    std::vector<GameObject*> out;
    for (Handle h : g.world().order())
        if (GameObject* o = g.world().get(h); o && o->name_str() == name && !o->destroyed()) out.push_back(o);
    return out;
}

// Runs until the gunner's next fire decision that fires (a roll of at most 50) and returns
// the frames that took; earlier decisions must have fired nothing.
int run_to_firing_decision(Game& g, game::Enemy& e, const std::vector<const char*>& shots) {
    // The cap of 3000 frames is 50 s at 60 frames a second, many decisions even at a Shottime of
    // 3, so a gunner that never fires fails the test instead of hanging it.
    for (int i = 1; i <= 3000; ++i) {
        float before = e.timer;
        g.frames(1);
        // The timer climbs between decisions and drops back when one is made, so a value lower
        // than before the frame is the sign that a roll took place.
        if (e.timer >= before) continue;  // no decision this frame
        // Randomshot keeps the roll of the decision just made, so it can be read after the frame.
        // The count check below works only if none of the listed shots was in the scene when the
        // helper was called.
        if (e.Randomshot <= 50) return i;
        for (const char* s : shots) EXPECT_EQ(g.count_named(s), 0u) << "a roll of " << e.Randomshot << " fires nothing";
    }
    ADD_FAILURE() << "no firing decision";
    return 0;
}

}  // namespace

// ---- Formation box --------------------------------------------------------------------

TEST(Enemybox, DescendsAtSpeeddownThenSweepsFromTheFrameItIsBelowMinusThree) {
    // With no gunners and a count of 0, nothing can empty the box while it is watched. At 6 units
    // a second it falls from 11 to 5 in the first second; the tolerance of 0.11 allows for one
    // step of 6/60 = 0.1.
    EnemyGame eg(files_with({{"templates/boxes/B.json", box_json({{"Speeddown", 6}, {"numberofenemies", 0}}, {})}}));
    Game& g = eg.g;
    GameObject* b = eg.spawn("boxes/B", {0, 11, 0});
    g.seconds(1);
    EXPECT_NEAR(g.pos(b).y, 5, 0.11);
    EXPECT_EQ(g.pos(b).x, 0) << "no sideways motion while descending";
    while (box_of(b).Movedown) g.frames(1);
    // The frame that reads y below -3 also moves left; the frame before went down.
    EXPECT_LT(g.pos(b).y, -3);
    // The last descending step starts at -3 or above and covers 0.1, so y must end between -3.1
    // and -3; the extra 1e-4 absorbs float rounding.
    EXPECT_GT(g.pos(b).y, -3 - 6.0f / 60 - 1e-4f);
    EXPECT_LT(g.pos(b).x, 0);
    float y = g.pos(b).y;
    g.seconds(10);
    EXPECT_EQ(g.pos(b).y, y) << "it never descends again";

    // Spawned exactly at -3 it still descends; just below, it sweeps at once.
    GameObject* at = eg.spawn("boxes/B", {0, -3, 0});
    // Together with the box at exactly -3 this pins the comparison as strict: y must be below -3,
    // not equal to it, before the descent ends.
    GameObject* below = eg.spawn("boxes/B", {0, -3.001f, 0});
    g.frames(1);
    EXPECT_LT(g.pos(at).y, -3);
    EXPECT_EQ(g.pos(at).x, 0);
    EXPECT_LT(g.pos(below).x, 0);
    EXPECT_EQ(g.pos(below).y, -3.001f);
}

TEST(Enemybox, TurnsAtExactlyItsBoundsAndTheLeftTestLosesWhenBothHold) {
    // The fields left and right are the direction flags set before the frame, and the want_ pair
    // is what they must be after it.
    struct Case { float position_x, x; bool left, right; bool want_left, want_right; };
    const Case cases[] = {
        {1, 1, false, true, true, false},      // at +PositionX: turn left
        {1, -1, true, false, false, true},     // at -PositionX: turn right
        {1, 0.999f, false, true, false, true}, // just inside: keep going
        {0, 0, true, false, false, true},      // both bounds hold: right wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "PositionX " << c.position_x << " x " << c.x);
        EnemyGame eg(files_with({{"templates/boxes/B.json", box_json({{"PositionX", c.position_x}}, {})}}));
        // Starting at -4, already below -3, the box leaves its descent in the first frame, so the
        // second frame exercises only the sweep.
        GameObject* b = eg.spawn("boxes/B", {0, -4, 0});
        eg.g.frames(1);
        game::Enemybox& box = box_of(b);
        // Clears the speed gained in the first frame, so that leftover motion does not carry the
        // box away from the x under test. The flags and position are likewise set after that
        // frame, or it could overwrite them.
        box.SpeedLeft = box.SpeedRight = 0;
        box.Left = c.left;
        box.Right = c.right;
        eg.g.world().set_position(*b, {c.x, -4, 0});
        eg.g.frames(1);
        EXPECT_EQ(box.Left, c.want_left);
        EXPECT_EQ(box.Right, c.want_right);
    }
}

TEST(Enemybox, SweepSpeedsStayWithinZeroAndFiveAndAHalfAndPauseFreezesIt) {
    // A Speed of 40 is high enough for the sweep to reach its cap between bounds only 3 units
    // apart; a gentle value might never test the upper limit.
    EnemyGame eg(files_with({{"templates/boxes/B.json", box_json({{"PositionX", 1.5}, {"Speed", 40}}, {})}}));
    Game& g = eg.g;
    GameObject* b = eg.spawn("boxes/B", {0, -4, 0});
    game::Enemybox& box = box_of(b);
    // lo and hi start at the spawn x of 0 and widen over 1200 frames, 20 s, which is long enough
    // for several turns.
    float lo = 0, hi = 0, top = 0;
    for (int i = 0; i < 1200; ++i) {
        g.frames(1);
        ASSERT_GE(box.SpeedLeft, 0);
        ASSERT_GE(box.SpeedRight, 0);
        ASSERT_LE(box.SpeedLeft, 5.5f);
        ASSERT_LE(box.SpeedRight, 5.5f);
        top = std::max({top, box.SpeedLeft, box.SpeedRight});
        lo = std::min(lo, g.pos(b).x);
        hi = std::max(hi, g.pos(b).x);
    }
    // Exact equality shows that the cap is really reached and that the speed is clamped to it; the
    // assertions in the loop would also pass for a box that hardly moved.
    EXPECT_EQ(top, 5.5f);
    EXPECT_LT(lo, -1.5f) << "it overshoots each bound a little before it turns";
    EXPECT_GT(hi, 1.5f);
    EXPECT_GT(lo, -5);
    EXPECT_LT(hi, 5);

    // Frames keep running at time scale 0, so exact equality of position and both speeds proves
    // that neither the motion nor the acceleration advances during a pause.
    g.engine().set_time_scale(0);
    Vec3 p = g.pos(b);
    float l = box.SpeedLeft, r = box.SpeedRight;
    g.seconds(2);
    EXPECT_EQ(g.pos(b), p);
    EXPECT_EQ(box.SpeedLeft, l);
    EXPECT_EQ(box.SpeedRight, r);
    g.engine().set_time_scale(1);
}

TEST(Enemybox, ExactlyNumberofenemiesReportsAdvanceTheDirectorOnce) {
    struct Case { int numberofenemies, reports; int want_stage; bool box_left; };
    // The count must equal numberofenemies, not merely reach it. Two reports of 3 do nothing and
    // the third advances the stage, while with 0 the first report already makes the count 1, so
    // even five never match.
    const Case cases[] = {{3, 2, 0, true}, {3, 3, 1, false}, {0, 5, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numberofenemies << " enemies, " << c.reports << " reports");
        // "Next" is listed twice so that an advance made twice would show up as a Level of 2 and
        // two "Next" objects instead of one.
        json d = {{"Enemybox", json::array({"@boxes/B", "@boxes/Next", "@boxes/Next", nullptr})}, {"chance", -1}};
        // The box has no gunners although it may expect three, so the direct Checkmyenemy calls
        // are the only reports it receives.
        EnemyGame eg(files_with({{"templates/boxes/B.json", box_json({{"numberofenemies", c.numberofenemies}}, {})},
                                 {"templates/boxes/Next.json", {{"name", "Next"}}}}, d));
        GameObject* b = eg.g.find("Box");
        ASSERT_TRUE(b);
        for (int i = 0; i < c.reports; ++i) box_of(b).Checkmyenemy();
        eg.g.frames(1);
        EXPECT_EQ(eg.director()->Level, c.want_stage);
        EXPECT_EQ(eg.g.find("Box") != nullptr, c.box_left);
        EXPECT_EQ(eg.g.count_named("Next"), size_t(c.want_stage));
    }
}

TEST(Enemybox, EmptiedEarlyItTakesItsRemainingGunnersWithIt) {
    std::vector<json> guns = {gunner_json("G1", {}, {-1, 0}), gunner_json("G2", {}, {0, 0}), gunner_json("G3", {}, {1, 0})};
    json box = box_json({{"Speeddown", 0}}, guns);
    // Lowered from the 3 that box_json derives from the gunner list, so one death already matches
    // the count while two gunners are still alive as children of the box.
    box["behaviours"]["Enemybox"]["numberofenemies"] = 1;
    EnemyGame eg(files_with({{"templates/boxes/B.json", box}}, {{"Enemybox", json::array({"@boxes/B", nullptr})}, {"chance", -1}}));
    Game& g = eg.g;
    eg.hit(g.find("G2"), "Playerbullet1");
    g.frames(1);
    EXPECT_FALSE(g.find("Box"));
    EXPECT_FALSE(g.find("G1"));
    EXPECT_FALSE(g.find("G3"));
    // Each gunner has the default Score of 10; if those removed with the box paid as well, the
    // total would be 30.
    EXPECT_EQ(g.manage().Score, 10) << "only the one that died pays";
}

// ---- Formation gunner -----------------------------------------------------------------

TEST(Enemy, EachPatternSpawnsItsShotsAtItsMuzzles) {
    // muzzle is an index into the gunner's targets. In each case, now lists the shots present in
    // the decision frame and after_0_25s lists the total present a quarter second later, not just
    // the new ones.
    struct Shot { const char* name; int muzzle; };
    struct Case { const char* name; json fields; std::vector<Shot> now; std::vector<Shot> after_0_25s; };
    const json b1 = "@eshot/B1", b2 = "@eshot/B2", b3 = "@eshot/B3", laser = "@eshot/Beam";
    const Case cases[] = {
        {"one gun", {{"Bullet", b1}}, {{"B1", 0}}, {{"B1", 0}}},
        {"one gun, laser ignored", {{"Bullet", b1}, {"Laser", laser}}, {{"B1", 0}}, {{"B1", 0}}},
        {"two guns", {{"Bullet", b1}, {"Bullet2", b2}}, {{"B1", 0}, {"B2", 1}}, {{"B1", 0}, {"B2", 1}}},
        {"three guns", {{"Bullet", b1}, {"Bullet2", b2}, {"Bullet3", b3}}, {{"B1", 0}, {"B2", 1}, {"B3", 2}},
         {{"B1", 0}, {"B2", 1}, {"B3", 2}}},
        {"double shot", {{"Bullet2", b2}}, {{"B2", 0}}, {{"B2", 0}, {"B2", 0}}},
        {"laser", {{"Laser", laser}}, {{"Beam", 0}}, {{"Beam", 0}}},
        {"first and third only: nothing", {{"Bullet", b1}, {"Bullet3", b3}}, {}, {}},
        {"none", json::object(), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json fields = c.fields;
        // A long interval keeps the next decision well outside the 0.25 s wait, so a shot that
        // appears during it can only belong to the same decision. That is how the double shot's
        // delayed second B2 is told apart from a new volley.
        fields["Shottime"] = 3;
        EnemyGame eg(files_with({{"templates/gun/G.json", gunner_json("G", fields)}}));
        Game& g = eg.g;
        GameObject* o = eg.spawn("gun/G", {2, 0, 0});
        g.frames(1);
        game::Enemy& e = enemy_of(o);
        run_to_firing_decision(g, e, {"B1", "B2", "B3", "Beam"});
        // The total catches surplus or missing shots, and the search checks places. Both are
        // needed: the two B2 entries of the double shot can be matched by the same object, so only
        // the total proves there are two.
        auto check = [&](const std::vector<Shot>& want) {
            size_t total = 0;
            for (const char* n : {"B1", "B2", "B3", "Beam"}) total += g.count_named(n);
            EXPECT_EQ(total, want.size());
            for (const Shot& s : want) {
                Vec3 m = g.pos(e.targets[size_t(s.muzzle)].get());
                bool found = false;
                for (GameObject* shot : named(g, s.name)) found |= g.pos(shot) == m;
                EXPECT_TRUE(found) << s.name << " at muzzle " << s.muzzle;
            }
        };
        check(c.now);
        g.seconds(0.25);
        check(c.after_0_25s);
        // The beam is parented to the gunner, unlike a shot that is merely placed at a muzzle:
        // moving the gunner by 1 must carry it along, and destroying the gunner must remove it
        // within a frame.
        if (std::string(c.name) == "laser") {
            GameObject* beam = e.Output.get();
            ASSERT_TRUE(beam);
            EXPECT_EQ(g.world().get(beam->parent()), o) << "the beam rides with its gunner";
            translate(*o, {1, 0, 0});
            EXPECT_NEAR(g.pos(beam).x, g.pos(e.targets[0].get()).x, 1e-5);
            EXPECT_NEAR(g.pos(beam).y, g.pos(e.targets[0].get()).y, 1e-5);
            destroy(*o);
            g.frames(1);
            EXPECT_EQ(g.count_named("Beam"), 0u);
        }
    }
}

TEST(Enemy, ABarrageScattersThirdShotsAroundMuzzleZeroUntilOneSecondBeforeTheNextDecision) {
    // With only Bullet3 set, a firing decision starts a barrage. A Shottime of 2 leaves it one
    // second to run, from the decision until one second before the next.
    EnemyGame eg(files_with({{"templates/gun/G.json", gunner_json("G", {{"Bullet3", "@eshot/B3"}, {"Shottime", 2}})}}));
    Game& g = eg.g;
    GameObject* o = eg.spawn("gun/G", {2, 0, 0});
    g.frames(1);
    game::Enemy& e = enemy_of(o);
    run_to_firing_decision(g, e, {"B3"});
    EXPECT_TRUE(e.barrage);
    EXPECT_EQ(g.count_named("B3"), 0u) << "starting a barrage spawns nothing by itself";
    while (e.barrage) g.frames(1);
    // Timer2 reads about 1 when the barrage stops; the tolerance of one and a half frames covers
    // the frame in which the limit is noticed.
    EXPECT_NEAR(e.Timer2, 1, 1.5f / 60);
    size_t shots = g.count_named("B3");
    EXPECT_GE(shots, 4u);
    EXPECT_LE(shots, 5u);
    // Muzzle zero sits at (-0.3, -0.4) from the gunner at (2, 0), so it is at (1.7, -0.4) and the
    // shots must lie within x 1.4 to 2.0 and y -0.45 to -0.2.
    Vec3 m = g.pos(e.targets[0].get());
    for (GameObject* s : named(g, "B3")) {
        Vec3 p = g.pos(s);
        EXPECT_GE(p.x, m.x - 0.3f - 1e-4f);
        EXPECT_LE(p.x, m.x + 0.3f + 1e-4f);
        EXPECT_GE(p.y, m.y - 0.05f - 1e-4f);
        EXPECT_LE(p.y, m.y + 0.2f + 1e-4f);
    }
}

TEST(Enemy, WithShottimeBelowOneABarrageEndsInTheFrameItBegins) {
    // One second before the next decision is 0.5 - 1 = -0.5, a moment already past when the
    // barrage begins, so it cannot last beyond its first frame.
    EnemyGame eg(files_with({{"templates/gun/G.json", gunner_json("G", {{"Bullet3", "@eshot/B3"}, {"Shottime", 0.5}})}}));
    Game& g = eg.g;
    GameObject* o = eg.spawn("gun/G", {2, 0, 0});
    g.frames(1);
    game::Enemy& e = enemy_of(o);
    int fired = 0;
    for (int i = 0; i < 3000 && fired < 20; ++i) {
        // Timer and shot count are read before the frame so that both a decision and the shots it
        // spawned can be seen as differences afterwards.
        float before = e.timer;
        size_t shots = g.count_named("B3");
        g.frames(1);
        EXPECT_FALSE(e.barrage);
        EXPECT_LE(g.count_named("B3"), shots + 1) << "at most one shot";
        if (e.timer < before && e.Randomshot <= 50) ++fired;
    }
    EXPECT_EQ(fired, 20);
    // Bounds the whole run: 20 firing decisions may leave at most one shot each, so shots
    // trickling in between decisions would break it.
    EXPECT_LE(g.count_named("B3"), 20u);
}

TEST(Enemy, AboveTheFiringLineTheTimerHoldsAndRandomfireDrawsShottimeOnce) {
    // Randomfire replaces the template's Shottime of 1 with a drawn value, which must lie between
    // 2.5 and 4.
    json fields = {{"Bullet", "@eshot/B1"}, {"Randomfire", true}};
    EnemyGame eg(files_with({{"templates/gun/G.json", gunner_json("G", fields)}}));
    Game& g = eg.g;
    // The high gunner stands at positive x and the others at negative x, so the sign of a shot's x
    // later tells who fired it.
    GameObject* high = eg.spawn("gun/G", {2, 7.6f, 0});
    std::vector<GameObject*> low;
    for (int i = 0; i < 30; ++i) low.push_back(eg.spawn("gun/G", {-2, 0, 0}));
    g.frames(1);
    std::vector<float> drawn;
    for (GameObject* o : low) drawn.push_back(enemy_of(o).Shottime);
    // Ten seconds hold at least two decisions even at the longest interval of 4 s, so a gunner
    // that drew again at each decision would no longer match the value stored in drawn.
    g.seconds(10);
    EXPECT_EQ(enemy_of(high).timer, 0);
    float lo = 10, hi = 0;
    for (size_t i = 0; i < low.size(); ++i) {
        float s = enemy_of(low[i]).Shottime;
        EXPECT_EQ(s, drawn[i]) << "drawn once";
        EXPECT_GE(s, 2.5f);
        EXPECT_LE(s, 4.0f);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_GT(hi - lo, 0.5f) << "each gunner draws its own";
    GameObject* shot_from_high = nullptr;
    for (GameObject* s : named(g, "B1")) if (g.pos(s).x > 0) shot_from_high = s;
    EXPECT_FALSE(shot_from_high);
}

TEST(Enemy, ContactsDamageByTagAndFlashForFifteenHundredths) {
    struct Case { const char* tag; int damage; };
    const Case cases[] = {{"Player", 4}, {"Playerbullet1", 1}, {"Playerrocket", 3}, {"Enemybullet1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A Life of 100 keeps the gunner alive through every case, so its damage total and colour
        // can still be read.
        EnemyGame eg(files_with({{"templates/gun/G.json", gunner_json("G", {{"Life", 100}})}}));
        Game& g = eg.g;
        GameObject* o = eg.spawn("gun/G", {2, 0, 0});
        g.frames(1);
        eg.hit(o, c.tag);
        g.frames(1);
        EXPECT_EQ(enemy_of(o).Collision, c.damage);
        Color flash{1, 1, 1, 10}, normal{1, 1, 1, 1};
        EXPECT_EQ(o->sprite->color, c.damage ? flash : normal);
        // Eight frames after the contact frame are 8/60 = 0.133 s, still within the 0.15 s flash;
        // two more make 0.167 s, by which time the normal colour must be back.
        g.frames(8);
        EXPECT_EQ(o->sprite->color, c.damage ? flash : normal);
        g.frames(2);
        EXPECT_EQ(o->sprite->color, normal);
    }
}

TEST(Enemy, LifeFourDiesFromOneShipContactOrFourBullets) {
    struct Case { std::vector<const char*> hits; bool dies; };
    // Ship, bullet and rocket do 4, 1 and 3 damage, and the gunner dies once the sum reaches its
    // Life: 1 + 1 + 1 = 3 leaves it alive, 3 + 1 = 4 kills it.
    const Case cases[] = {{{"Player"}, true},
                          {{"Playerbullet1", "Playerbullet1", "Playerbullet1"}, false},
                          {{"Playerbullet1", "Playerbullet1", "Playerbullet1", "Playerbullet1"}, true},
                          {{"Playerrocket"}, false},
                          {{"Playerrocket", "Playerbullet1"}, true}};
    for (const Case& c : cases) {
        EnemyGame eg(files_with({{"templates/gun/G.json", gunner_json("G", {{"Life", 4}})}}));
        Game& g = eg.g;
        GameObject* o = eg.spawn("gun/G", {2, 0, 0});
        g.frames(1);
        // Hits land one frame apart, so damage has to add up across frames. A fatal hit must come
        // last in its list, because hit() reads the gunner's position.
        for (const char* t : c.hits) {
            eg.hit(o, t);
            g.frames(1);
        }
        EXPECT_EQ(g.find("G") == nullptr, c.dies) << c.hits.size() << " hits";
        EXPECT_EQ(g.count_named("Boom"), c.dies ? 1u : 0u);
    }
}

TEST(Enemy, TwoFatalHitsInOneFramePayAndReportOnceButExplodeTwice) {
    // Expecting five gunners while holding one keeps the box alive after the death, so that its
    // Number can still be read.
    json box = box_json({{"Speeddown", 0}, {"numberofenemies", 5}}, {gunner_json("G", {{"Life", 1}, {"Score", 30}})});
    EnemyGame eg(files_with({{"templates/boxes/B.json", box}}, {{"Enemybox", json::array({"@boxes/B", nullptr})}, {"chance", -1}}));
    Game& g = eg.g;
    GameObject* o = g.find("G");
    eg.hit(o, "Playerbullet1");
    eg.hit(o, "Playerbullet1");
    g.frames(1);
    EXPECT_EQ(g.manage().Score, 30);
    EXPECT_EQ(g.find("Score")->text->text, "SCORE : 30");
    EXPECT_EQ(box_of(g.find("Box")).Number, 1);
    EXPECT_EQ(g.count_named("Boom"), 2u);
    EXPECT_FALSE(g.find("G"));
}

TEST(Enemy, DyingWithinAFifthOfASecondCancelsTheDoubleShotsSecondShot) {
    EnemyGame eg(files_with({{"templates/gun/G.json", gunner_json("G", {{"Bullet2", "@eshot/B2"}, {"Shottime", 1}})}}));
    Game& g = eg.g;
    GameObject* o = eg.spawn("gun/G", {2, 0, 0});
    g.frames(1);
    run_to_firing_decision(g, enemy_of(o), {"B2"});
    ASSERT_EQ(g.count_named("B2"), 1u);
    // The hit lands one frame after the decision, about 0.017 s, well before the second shot is
    // due. The full second waited afterwards would reveal a delayed shot that outlived its gunner.
    eg.hit(o, "Playerbullet1");
    g.frames(1);
    ASSERT_FALSE(g.find("G"));
    g.seconds(1);
    EXPECT_EQ(g.count_named("B2"), 1u);
}

TEST(Enemy, FallingOutReportsToItsBoxWithoutPayAndAWaveEnemyWithoutABoxJustGoes) {
    json box = box_json({{"Speeddown", 0}, {"numberofenemies", 5}}, {gunner_json("G", {{"Score", 30}})});
    // W gets no Mymanage, since box_json sets that field only on the gunners it is given, so W has
    // no box to report to.
    EnemyGame eg(files_with({{"templates/boxes/B.json", box}, {"templates/gun/W.json", gunner_json("W", {{"Score", 30}})}},
                            {{"Enemybox", json::array({"@boxes/B", nullptr})}, {"chance", -1}}));
    Game& g = eg.g;
    // At -11.4 the gunner must survive the frame and at -11.5 it must go, which places the
    // fall-out limit between the two.
    GameObject* w = eg.spawn("gun/W", {2, -11.4f, 0});
    g.frames(1);
    EXPECT_TRUE(g.find("W"));
    g.world().set_position(*g.find("G"), {0, -11.5f, 0});
    g.world().set_position(*w, {2, -11.5f, 0});
    g.frames(1);
    EXPECT_FALSE(g.find("G"));
    EXPECT_FALSE(g.find("W"));
    EXPECT_EQ(box_of(g.find("Box")).Number, 1);
    EXPECT_EQ(g.manage().Score, 0);
    EXPECT_EQ(g.count_named("Boom"), 0u);
}

TEST(Enemy, FallingOutAndAFatalHitInOneFrameEmptyItsBoxSlotOnce) {
    // Here the count stays at the derived 2, so a double report for G would already match it and
    // end the box while H is still alive.
    json box = box_json({{"Speeddown", 0}}, {gunner_json("G", {}, {-1, 0}), gunner_json("H", {}, {1, 0})});
    EnemyGame eg(files_with({{"templates/boxes/B.json", box}}, {{"Enemybox", json::array({"@boxes/B", nullptr})}, {"chance", -1}}));
    Game& g = eg.g;
    GameObject* o = g.find("G");
    g.world().set_position(*o, {-1, -11.5f, 0});
    eg.hit(o, "Playerbullet1");  // it touches in the frame in which G falls out
    g.frames(1);
    EXPECT_FALSE(g.find("G"));
    ASSERT_TRUE(g.find("Box")) << "one gunner of two is still alive";
    EXPECT_EQ(box_of(g.find("Box")).Number, 1);
    eg.hit(g.find("H"), "Playerbullet1");
    g.frames(1);
    EXPECT_FALSE(g.find("Box")) << "the last gunner ends the box";
}
