// Waypoint flyers and side raiders: the flyer's waypoint timetable and ride, the raider's
// break-away, roaming and leaving, their guns, hits, deaths and clearing at the bottom.
#include <cmath>
#include <gtest/gtest.h>
#include "enemy_game.h"
#include "game/enemies/enemy2.h"
#include "game/enemies/moveenemy1.h"
#include "game/enemies/moveenemy2.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

struct Waypoint { int n; Vec2 at; float spin = 0; };

// Waypoints 1 to 24: roaming goals in a row at y 2, flyer waypoints in a row at y 0, the
// exits low down; any of them moved or spun by `over`.
json waypoints(const std::vector<Waypoint>& over) {
    json objects = json::array();
    for (int n = 1; n <= 24; ++n) {
        Waypoint w{n, {-4.0f + 0.4f * float(n), 2}};
        if (n == 2 || n == 4 || n == 6 || n == 10 || n == 11 || n == 15) w.at = {-3.0f + 0.25f * float(n), 0};
        if (n > 20) w.at = {-3.0f + 2.0f * float(n - 21), -20};
        for (const Waypoint& o : over) if (o.n == n) w = o;
        json o = {{"name", "Targetposition" + std::to_string(n)}, {"position", json::array({w.at.x, w.at.y})}};
        if (w.spin != 0) o["behaviours"] = {{"Rotation", {{"Speed", w.spin}}}};
        objects.push_back(o);
    }
    return objects;
}

// A flyer "fly/F" and a raider "raid/R" with inert shots; a group "raid/Group" that falls
// at 2 a second carrying a raider at (1, 0). Muzzles sit 0.4 below, and 1 deeper, than their
// enemy, so a shot placed at the enemy's own depth shows.
std::map<std::string, json> flyer_files(const std::vector<Waypoint>& over = {}, json flyer = json::object(),
                                        json raider = json::object(), json mover = json::object()) {
    auto f = enemy_game_files();
    for (auto& o : waypoints(over)) f["scenes/Play.json"]["objects"].push_back(o);
    auto muzzle = [](const std::string& name) {
        return json::array({{{"name", name}, {"position", json::array({0, -0.4, 1})}}});
    };
    json m1 = {{"Bullet", "@eshot/B1"}, {"target", "#F-m0"}, {"Life", 100}, {"Fire", "@fx/Boom"}, {"Score", 10}};
    for (auto& [k, v] : flyer.items()) m1[k] = v;
    f["templates/fly/F.json"] = {{"name", "F"}, {"tag", "Enemy"}, {"layer", "enemy"}, {"sprite", {{"order", 10}}},
                                 {"collider", {{"circle", 0.3}}}, {"behaviours", {{"MoveEnemy1", m1}}}, {"children", muzzle("F-m0")}};
    json e2 = {{"Bullet", "@eshot/B1"}, {"target", "#R-m0"}, {"Life", 100}, {"Fire", "@fx/Boom"}, {"Score", 10}, {"Shottime", 1.5}};
    for (auto& [k, v] : raider.items()) e2[k] = v;
    json m2 = {{"Timetomove", 0}, {"Resettimer", 1}, {"Timetomoveout", 100}};
    for (auto& [k, v] : mover.items()) m2[k] = v;
    json r = {{"name", "R"}, {"tag", "Enemy"}, {"layer", "enemy"}, {"sprite", {{"order", 10}}}, {"collider", {{"circle", 0.3}}},
              {"behaviours", {{"Enemy2", e2}, {"MoveEnemy2", m2}}}, {"children", muzzle("R-m0")}};
    f["templates/raid/R.json"] = r;
    r["position"] = json::array({1, 0});
    r["behaviours"]["MoveEnemy2"]["Timetomove"] = 1;
    f["templates/raid/Group.json"] = {{"name", "Group"}, {"behaviours", {{"Movedown", {{"Speed", 2}}}}}, {"children", json::array({r})}};
    return f;
}

game::MoveEnemy1& flyer_of(GameObject* o) { return *o->get<game::MoveEnemy1>(); }
game::MoveEnemy2& mover_of(GameObject* o) { return *o->get<game::MoveEnemy2>(); }

GameObject* parent_of(Game& g, GameObject* o) { return g.world().get(o->parent()); }
Vec3 waypoint_pos(Game& g, int n) { return g.pos(g.find("Targetposition" + std::to_string(n))); }

void expect_near(Vec3 got, Vec3 want, float tol, const std::string& what = "") {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

// The guns, bodies and deaths of the two kinds are the same but for the fire interval.
struct Kind { const char* what; const char* tmpl; const char* name; float interval; };
const Kind kKinds[] = {{"flyer", "fly/F", "F", 2.5f}, {"raider", "raid/R", "R", 1.5f}};

struct Body { int* collision; float* timer; float* roll; };
Body body_of(GameObject* o) {
    if (auto* f = o->get<game::MoveEnemy1>()) return {&f->Collision, &f->timer, &f->Randomshot};
    auto* e = o->get<game::Enemy2>();
    return {&e->Collision, &e->timer, &e->Randomshot};
}

// Raiders that stay where they are put, for the tests of the body alone (a flyer stays put
// for its first 15 seconds on these waypoints, or for good at x 0).
std::map<std::string, json> still_files(json body = json::object()) {
    return flyer_files({}, body, body, {{"Timetomove", 1000}});
}

}  // namespace

// ---- Waypoint flyer --------------------------------------------------------------------

TEST(MoveEnemy1, HangsOnItsSidesThreeWaypointsOnTheTimetableThenLeaves) {
    struct Case { float x; int slots[3]; int waypoints[3]; };
    const Case cases[] = {{-2, {0, 1, 2}, {11, 2, 10}}, {2, {3, 4, 5}, {15, 4, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entering at x " << c.x);
        // Exits above the clearing line, so that the flyer stays to be looked at.
        EnemyGame eg(flyer_files({{21, {0, -5}}, {22, {0, -5}}, {23, {0, -5}}, {24, {0, -5}}}));
        Game& g = eg.g;
        GameObject* o = eg.spawn("fly/F", {c.x, 3, 0});
        g.frames(1);  // the start step, then the first ride
        game::MoveEnemy1& f = flyer_of(o);
        double t = 0;
        auto until = [&](double s) { g.frames(int(std::lround((s - t) * 60))); t = s; };
        const double changes[] = {4.5, 8.7, 15.7};
        for (int i = 0; i < 3; ++i) {
            until(changes[i] - 0.05);
            EXPECT_EQ(f.direction, c.slots[i]) << "before " << changes[i] << " s";
            EXPECT_EQ(parent_of(g, o), g.find("Targetposition" + std::to_string(c.waypoints[i])));
            EXPECT_FALSE(f.Moveout);
            expect_near(g.pos(o), {c.x, 3, 0}, 1e-4f, "a waypoint that stands still holds it in place");
            if (i < 2) {
                until(changes[i] + 0.05);
                EXPECT_EQ(f.direction, c.slots[i + 1]) << "after " << changes[i] << " s";
            }
        }
        until(15.75);
        EXPECT_TRUE(f.Moveout);
        EXPECT_GE(f.direction, 6);
        EXPECT_LE(f.direction, 9);
        EXPECT_FALSE(parent_of(g, o)) << "leaving, it hangs on nothing";
        EXPECT_LT(g.pos(o).y, 3) << "and heads for its exit";
    }
}

TEST(MoveEnemy1, RidesASpinningWaypointRoundItUpright) {
    EnemyGame eg(flyer_files({{11, {-3, -2}, 90}}));
    Game& g = eg.g;
    GameObject* o = eg.spawn("fly/F", {-6, -2, 0});
    g.frames(1);
    GameObject* muzzle = flyer_of(o).target.get();
    for (int quarter = 1; quarter <= 3; ++quarter) {
        g.frames(60);  // 90 degrees a second, counter-clockwise round (-3, -2)
        float a = (180 + 90.0f * float(quarter)) * kDegToRad;
        expect_near(g.pos(o), {-3 + 3 * std::cos(a), -2 + 3 * std::sin(a), 0}, 1e-3f);
        EXPECT_NEAR(std::cos(rotation(*o).z * kDegToRad), 1, 1e-5) << "upright";
        expect_near(g.pos(muzzle), g.pos(o) - Vec3{0, 0.4f, 0}, 1e-4f, "the muzzle stays below it");
    }
}

TEST(MoveEnemy1, AtXExactlyZeroItHangsOnItsDesignerSlotForLife) {
    EnemyGame eg(flyer_files({{22, {1, 1}}}, {{"direction", 7}}));
    Game& g = eg.g;
    GameObject* o = eg.spawn("fly/F", {0, 3, 0});
    g.seconds(30);
    game::MoveEnemy1& f = flyer_of(o);
    EXPECT_EQ(f.direction, 7);
    EXPECT_FALSE(f.Moveout);
    EXPECT_EQ(parent_of(g, o), g.find("Targetposition22"));
    expect_near(g.pos(o), {0, 3, 0}, 1e-4f);
}

TEST(MoveEnemy1, LeavingEasesHalfTheRemainingWayPerSecondFromItsWaypoint) {
    EnemyGame eg(flyer_files({{11, {-3, 0}, 90}, {23, {4, -6}}}));
    Game& g = eg.g;
    GameObject* o = eg.spawn("fly/F", {-1, 0, 0});
    g.frames(30);
    game::MoveEnemy1& f = flyer_of(o);
    f.Moveout = true;  // as the third waypoint's routine would, 15.7 s in
    f.direction = 8;
    g.frames(1);  // the waypoint still carries it round first in this frame
    EXPECT_FALSE(parent_of(g, o));
    for (int i = 0; i < 120; ++i) {
        Vec3 p = g.pos(o);
        g.frames(1);
        expect_near(g.pos(o), p + (Vec3{4, -6, 0} - p) * (0.5f / 60), 1e-4f);
    }
    EXPECT_NEAR(std::cos(rotation(*o).z * kDegToRad), 1, 1e-5) << "upright once off its spinning waypoint";
}

// ---- Side raider: movement ------------------------------------------------------------

TEST(MoveEnemy2, WithNoDelayItBreaksAwayInItsStartStepAndMovesAtOnce) {
    EnemyGame eg(flyer_files());
    Game& g = eg.g;
    GameObject* o = eg.spawn("raid/R", {-6, -2, 0});
    g.frames(1);
    game::MoveEnemy2& m = mover_of(o);
    EXPECT_TRUE(m.Move);
    EXPECT_GE(m.direction, 1);
    EXPECT_LE(m.direction, 20);
    Vec3 goal = waypoint_pos(g, m.direction);
    expect_near(g.pos(o), Vec3{-6, -2, 0} + (goal - Vec3{-6, -2, 0}) * (0.5f / 60), 1e-4f, "moved in its first frame");
    for (int n = 1; n <= 24; ++n) EXPECT_EQ(m.Targetposition[size_t(n)].get(), g.find("Targetposition" + std::to_string(n)));
}

TEST(MoveEnemy2, WaitsWithItsGroupThenRoamsChoosingAnewEveryResettimer) {
    EnemyGame eg(flyer_files());
    Game& g = eg.g;
    GameObject* group = eg.spawn("raid/Group", {0, 6, 0});
    GameObject* o = g.find("R");
    g.frames(1);
    game::MoveEnemy2& m = mover_of(o);
    g.seconds(0.9);
    EXPECT_FALSE(m.Move);
    EXPECT_EQ(parent_of(g, o), group);
    expect_near(g.pos(o), g.pos(group) + Vec3{1, 0, 0}, 1e-4f, "it only moves with its group");
    EXPECT_LT(g.pos(group).y, 6);
    g.seconds(0.15);
    EXPECT_TRUE(m.Move);
    EXPECT_FALSE(parent_of(g, o));
    int choices = 0;
    for (int i = 0; i < 600; ++i) {
        Vec3 p = g.pos(o), goal = waypoint_pos(g, m.direction);
        float timer = m.Timer;
        g.frames(1);
        expect_near(g.pos(o), p + (goal - p) * (0.5f / 60), 1e-4f);
        ASSERT_GE(m.direction, 1);
        ASSERT_LE(m.direction, 20);
        if (timer + 1.0f / 60 >= m.Resettimer) {
            EXPECT_EQ(m.Timer, 0);
            ++choices;
        } else {
            EXPECT_NEAR(m.Timer, timer + 1.0f / 60, 1e-5);
        }
    }
    EXPECT_GE(choices, 9);
    EXPECT_LE(choices, 10);
}

TEST(MoveEnemy2, LeavesTwiceAsEagerlyAndChoosesNoMore) {
    // Exits above the clearing line, so that it is still there to be measured.
    EnemyGame eg(flyer_files({{21, {-2, -6}}, {22, {-1, -6}}, {23, {1, -6}}, {24, {2, -6}}}, {}, {},
                             {{"Timetomoveout", 2}, {"Resettimer", 0.3}}));
    Game& g = eg.g;
    GameObject* o = eg.spawn("raid/R", {0, 4, 0});
    g.frames(1);
    game::MoveEnemy2& m = mover_of(o);
    g.seconds(2.05);
    ASSERT_TRUE(m.Moveout);
    int exit = m.direction;
    EXPECT_GE(exit, 21);
    EXPECT_LE(exit, 24);
    float timer = m.Timer;
    for (int i = 0; i < 60; ++i) {
        Vec3 p = g.pos(o), goal = waypoint_pos(g, exit);
        g.frames(1);
        expect_near(g.pos(o), p + (goal - p) * (1.0f / 60), 1e-4f);
    }
    EXPECT_EQ(m.direction, exit);
    EXPECT_EQ(m.Timer, timer) << "the roaming clock stops";
}

TEST(MoveEnemy2, AnExitDueBeforeTheBreakAwayTurnsIntoARoamingGoalForLife) {
    EnemyGame eg(flyer_files({}, {}, {}, {{"Timetomove", 1}, {"Timetomoveout", 0.5}, {"Resettimer", 0.2}}));
    Game& g = eg.g;
    GameObject* o = eg.spawn("raid/R", {0, 4, 0});
    g.frames(1);
    game::MoveEnemy2& m = mover_of(o);
    g.seconds(0.6);
    EXPECT_TRUE(m.Moveout);
    EXPECT_FALSE(m.Move);
    expect_near(g.pos(o), {0, 4, 0}, 1e-6f, "not moving before it breaks away");
    g.seconds(0.5);
    ASSERT_TRUE(m.Move);
    int goal = m.direction;
    EXPECT_GE(goal, 1);
    EXPECT_LE(goal, 20);
    for (int i = 0; i < 180; ++i) {
        Vec3 p = g.pos(o), at = waypoint_pos(g, goal);
        g.frames(1);
        expect_near(g.pos(o), p + (at - p) * (1.0f / 60), 1e-4f);
    }
    EXPECT_EQ(m.direction, goal);
}

// ---- Both: leaving, guns, bodies ------------------------------------------------------

TEST(Flyers, ALeaverIsClearedOnlyIfItsExitLiesBelowTheLine) {
    for (const Kind& k : kKinds) {
        for (float exit_y : {-20.0f, -8.0f}) {
            SCOPED_TRACE(testing::Message() << k.what << ", exits at y " << exit_y);
            std::vector<Waypoint> exits;
            for (int n = 21; n <= 24; ++n) exits.push_back({n, {1, exit_y}});
            EnemyGame eg(flyer_files(exits, {}, {}, {{"Timetomoveout", 0.1}}));
            Game& g = eg.g;
            GameObject* o = eg.spawn(k.tmpl, {-1, 2, 0});
            g.frames(1);
            if (auto* f = o->get<game::MoveEnemy1>()) {
                f->Moveout = true;
                f->direction = 6;
            }
            ObjectRef ref;
            ref.set(o);
            g.seconds(40);
            EXPECT_EQ(ref.get() == nullptr, exit_y < -11.5f);
            if (GameObject* left = ref.get()) {
                EXPECT_GT(g.pos(left).y, exit_y) << "it never quite gets there";
            }
            EXPECT_EQ(g.manage().Score, 0);
            EXPECT_EQ(g.count_named("Boom"), 0u);
        }
    }
}

TEST(Flyers, FireOnTheirBeatFromTheMuzzleOnlyAtOrBelowSevenAndAHalf) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.what);
        EnemyGame eg(still_files(), 7);
        Game& g = eg.g;
        // At x 0 a flyer takes no path, so both stay where they are put.
        GameObject* high = eg.spawn(k.tmpl, {0, 7.51f, 0.5f});
        GameObject* low = eg.spawn(k.tmpl, {0, 7.5f, 0.5f});
        g.frames(1);
        Body hb = body_of(high), lb = body_of(low);
        GameObject* muzzle = nullptr;
        for (Handle h : low->children) muzzle = g.world().get(h);
        int shots = 0, retries = 0;
        for (int i = 0; i < 60 * 20; ++i) {
            size_t before = g.count_named("B1");
            float timer = *lb.timer;
            g.frames(1);
            bool due = timer + 1.0f / 60 >= k.interval;
            if (g.count_named("B1") > before) {
                ASSERT_TRUE(due);
                EXPECT_LE(*lb.roll, 50);
                EXPECT_EQ(*lb.timer, 0);
                ++shots;
            } else if (due) {
                EXPECT_GT(*lb.roll, 50);
                EXPECT_NEAR(*lb.timer, timer + 1.0f / 60, 1e-5) << "a failed roll keeps the clock: it tries again next frame";
                ++retries;
            }
        }
        EXPECT_GT(retries, 0);
        EXPECT_GE(shots, int(20 / (k.interval + 0.5f)));
        EXPECT_LE(shots, int(20 / k.interval));
        EXPECT_EQ(*hb.timer, 0) << "above 7.5 the clock does not run";
        // Every shot came from the low one's muzzle, at the enemy's own depth.
        Vec3 m = g.pos(muzzle);
        for (Handle h : g.world().order()) {
            GameObject* s = g.world().get(h);
            if (!s || s->name_str() != "B1") continue;
            EXPECT_EQ(g.pos(s), (Vec3{m.x, m.y, 0.5f}));
        }
    }
}

TEST(Flyers, ContactsDamageByTagAndFlashForFifteenHundredths) {
    struct Case { const char* tag; int damage; };
    const Case cases[] = {{"Player", 4}, {"Playerbullet1", 1}, {"Playerrocket", 3}, {"Enemybullet1", 0}};
    for (const Kind& k : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << k.what << " hit by " << c.tag);
            EnemyGame eg(still_files());
            Game& g = eg.g;
            GameObject* o = eg.spawn(k.tmpl, {-2, 0, 0});
            g.frames(1);
            eg.hit(o, c.tag);
            g.frames(1);
            EXPECT_EQ(*body_of(o).collision, c.damage);
            Color flash{1, 1, 1, 10}, normal{1, 1, 1, 1};
            EXPECT_EQ(o->sprite->color, c.damage ? flash : normal);
            g.frames(8);
            EXPECT_EQ(o->sprite->color, c.damage ? flash : normal);
            g.frames(2);
            EXPECT_EQ(o->sprite->color, normal);
        }
    }
}

TEST(Flyers, DeathPaysEveryFatalHitOfTheFrameAndFallingOutPaysNothing) {
    struct Case { const char* what; std::vector<const char*> hits; int life; bool dies; int score; size_t booms; };
    const Case cases[] = {
        {"one ship contact kills life 4", {"Player"}, 4, true, 10, 1},
        {"a rocket does not", {"Playerrocket"}, 4, false, 0, 0},
        {"two bullets at once, life 1: paid twice", {"Playerbullet1", "Playerbullet1"}, 1, true, 20, 2},
    };
    for (const Kind& k : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << k.what << ": " << c.what);
            EnemyGame eg(still_files({{"Life", c.life}}));
            Game& g = eg.g;
            GameObject* o = eg.spawn(k.tmpl, {-2, 0, 0});
            g.frames(1);
            for (const char* t : c.hits) eg.hit(o, t);
            g.frames(1);
            EXPECT_EQ(g.find(k.name) == nullptr, c.dies);
            EXPECT_EQ(g.manage().Score, c.score);
            EXPECT_EQ(g.find("Score")->text->text, "SCORE : " + std::to_string(c.score));
            EXPECT_EQ(g.count_named("Boom"), c.booms);
        }
        SCOPED_TRACE(testing::Message() << k.what << " falling out");
        EnemyGame eg(still_files());
        Game& g = eg.g;
        GameObject* o = eg.spawn(k.tmpl, {-2, -11.4f, 0});
        g.frames(1);
        EXPECT_TRUE(g.find(k.name));
        g.world().set_position(*o, {-2, -11.5f, 0});
        g.frames(1);
        EXPECT_FALSE(g.find(k.name));
        EXPECT_EQ(g.manage().Score, 0);
        EXPECT_EQ(g.count_named("Boom"), 0u);
    }
}
