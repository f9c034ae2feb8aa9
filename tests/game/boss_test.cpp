// The three bosses: leaving the box, the firing gate, attack cycles, the turret guns and
// shotgun periods, damage by tag, and the death chain that pays once and reports to the box.
#include <cmath>
#include <set>
#include <gtest/gtest.h>
#include "enemy_game.h"
#include "game/bosses/giant1.h"
#include "game/bosses/giant2.h"
#include "game/bosses/giant3.h"
#include "game/player/player.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

// Muzzle points, each at its own height so a shot's position tells which one placed it.
// T5 is the second shotgun muzzle of the turret bosses.
const std::pair<const char*, Vec3> kMuzzles[] = {
    {"T0", {0, -1, 0}}, {"T1", {-1, -0.5f, 0}}, {"T2", {1, -0.6f, 0}},
    {"T3", {-1.5f, 0.5f, 0}}, {"T4", {1.5f, 0.8f, 0}}, {"T5", {1.2f, -0.2f, 0}}};

enum class Kind { Giant1, Giant2, Giant3 };

// The result also serves as the behaviour's key in boss_box, so each string has to match the name
// the boss is registered under, not just read well in a trace.
const char* kind_name(Kind k) { return k == Kind::Giant1 ? "Giant1" : k == Kind::Giant2 ? "Giant2" : "Giant3"; }

// A box holding one boss 6 units below its root, with a rig (Myparents) carrying two guns.
// Shots are the enemy game's inert ones, so they stay where they were spawned: barrage "B1"
// (Bulletright on Giant3), rockets and shotgun "B2", Bulletleft "B3", laser "Beam".
json boss_box(Kind kind, json fields = json::object(), json box = json::object()) {
    // The order of targets is the bosses' muzzle numbering: entry i names the child kMuzzles[i],
    // so muzzle(g, 3) in a test and the boss's fourth target are the same point. The "#" prefix
    // marks a reference to an object by name.
    json targets = json::array();
    json children = json::array();
    size_t n = kind == Kind::Giant1 ? 5 : 6;
    for (size_t i = 0; i < n; ++i) {
        targets.push_back(std::string("#") + kMuzzles[i].first);
        Vec3 p = kMuzzles[i].second;
        children.push_back({{"name", kMuzzles[i].first}, {"position", json::array({p.x, p.y})}});
    }
    // Both guns start at 270 degrees. The gate test relies on that value to show that the guns
    // have not turned while the boss is too high.
    children.push_back({{"name", "Rig"}, {"children", json::array({
        {{"name", "GunA"}, {"position", json::array({-1, 0})}, {"rotation", 270}, {"sprite", {{"order", 11}}}},
        {{"name", "GunB"}, {"position", json::array({1, 0})}, {"rotation", 270}, {"sprite", {{"order", 11}}}}})}});
    // Fields shared by the three bosses. The payout checks expect the Score of 100, "Big" is
    // counted as the single blast at the start of a death and "Sparkle" as the blasts of the chain
    // that follows. The damage tests lower Life through the fields argument.
    json b = {{"targets", targets}, {"Life", 20}, {"Fire", "@fx/Big"}, {"Fire2", "@fx/Sparkle"}, {"Score", 100},
              {"Mymanage", "#Box"}, {"Myparents", "#Rig"}};
    if (kind == Kind::Giant1) {
        b["Bullet"] = "@eshot/B1";
        b["Rocket"] = "@eshot/B2";
        b["Shottime"] = 2;
    } else {
        b["Gun"] = "#GunA";
        b["Gun2"] = "#GunB";
        b["Laser"] = "@eshot/Beam";
        b["Shottime"] = 4;
        if (kind == Kind::Giant2) {
            b["Bullet"] = "@eshot/B1";
            b["Bullet2"] = "@eshot/B2";
        } else {
            b["Bulletright"] = "@eshot/B1";
            b["Bulletleft"] = "@eshot/B3";
            b["Rocket"] = "@eshot/B2";
        }
    }
    // A null value removes a default instead of storing null, which is how a test gets a turret
    // boss without Gun2. Any other value replaces the default or adds a field.
    for (auto& [k, v] : fields.items()) {
        if (v.is_null()) b.erase(k);
        else b[k] = v;
    }
    // Speeddown 0 keeps the box where it was spawned, and with numberofenemies 1 the boss's single
    // report is enough to empty it. Overrides for the box are copied as they are; null does not
    // erase here.
    json e = {{"PositionX", 1}, {"Speed", 2}, {"numberofenemies", 1}, {"Speeddown", 0}};
    for (auto& [k, v] : box.items()) e[k] = v;
    return {{"name", "Box"}, {"behaviours", {{"Enemybox", e}}},
            {"children", json::array({{{"name", "Boss"}, {"tag", "Enemy"}, {"layer", "enemy"}, {"position", json::array({0, -6})},
                                       {"sprite", {{"order", 10}}}, {"collider", {{"box", json::array({2, 1})}}},
                                       {"behaviours", {{kind_name(kind), b}}}, {"children", children}}})}};
}

// The box is stored as bosses/B, the name used both by spawn_boss and by a director that lists
// "@bosses/B". "Big" is a bare named object with no behaviour to remove it, so it can still be
// counted long after the blast.
std::map<std::string, json> boss_files(json box, json director = nullptr) {
    auto f = enemy_game_files(director);
    f["templates/bosses/B.json"] = box;
    f["templates/fx/Big.json"] = {{"name", "Big"}};
    return f;
}

// Spawns the box so that the boss stands at boss_y, and runs its start; brings in a ship
// (which fires nothing) where there was no fly-in to bring one.
GameObject* spawn_boss(EnemyGame& eg, float boss_y = 5) {
    if (!eg.g.find("Player")) eg.spawn("ship/Ship", {0, -5, -5});
    // The boss sits at -6 under the box, so the root goes 6 higher: for boss_y 5 the box is placed
    // at 11.
    eg.spawn("bosses/B", {0, boss_y + 6, 0});
    // This frame already counts as active time for a boss below the firing line. Tests that
    // measure time or look for new objects have to allow for it.
    eg.g.frames(1);
    return eg.g.find("Boss");
}

// Objects created since the last look, in creation order.
struct Fresh {
    // Highest seq handed out so far. It starts at 0, so the first take returns what the scene
    // already holds; tests call take once and drop the result before they start watching.
    uint64_t after = 0;
    std::vector<GameObject*> take(Game& g) {
        std::vector<GameObject*> out;
        for (Handle h : g.world().order()) {
            GameObject* o = g.world().get(h);
            // A handle whose object is gone resolves to null and is skipped, so something created
            // and removed between two looks is never reported.
            if (!o || o->seq <= after) continue;
            out.push_back(o);
        }
        // The mark moves only after the walk. Raising it inside the loop would drop an object that
        // stands later in the world's order but has a lower seq.
        for (GameObject* o : out) after = std::max(after, o->seq);
        return out;
    }
};

std::vector<GameObject*> named(const std::vector<GameObject*>& v, const char* name) {
    std::vector<GameObject*> out;
    for (GameObject* o : v) if (o->name_str() == name) out.push_back(o);
    return out;
}

// Compares x and y only; a difference in depth passes unnoticed.
void expect_near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
}

// Looks the muzzle up by name at the moment of the call, so the result follows a moving boss but
// needs the muzzle to be present and active. Tests that outlive the boss save the positions first.
Vec3 muzzle(Game& g, int i) { return g.pos(g.find(kMuzzles[i].first)); }

// Dereferences without a check: the object must exist and carry exactly the behaviour asked for.
template <class B> B& boss_of(GameObject* o) { return *o->get<B>(); }

}  // namespace

// ---- First boss ----------------------------------------------------------------------

TEST(Giant1, LeavesItsBoxAndCountsNothingAboveTheFiringLineOrWithoutAShip) {
    EnemyGame eg(boss_files(boss_box(Kind::Giant1, {}, {{"Speeddown", 3}})));
    Game& g = eg.g;
    GameObject* o = spawn_boss(eg, 8.5f);
    game::Giant1& b = boss_of<game::Giant1>(o);
    EXPECT_TRUE(o->parent().null()) << "detached in its start step";
    EXPECT_NEAR(g.pos(o).y, 8.5f, 1e-4);
    g.seconds(1);
    // The box starts at 8.5 + 6 = 14.5 and drops 3 units in a second, to 11.5. The tolerance
    // covers the extra frame run by spawn_boss, worth 0.05.
    EXPECT_NEAR(g.pos(g.find("Box")).y, 11.5f, 0.1) << "the box goes on descending";
    EXPECT_NEAR(g.pos(o).y, 8.5f, 1e-4) << "without carrying the boss";
    EXPECT_EQ(b.timer, 0);

    g.world().set_position(*o, {0, 7.5f, 0});
    g.seconds(1);
    EXPECT_NEAR(b.timer, 1, 0.02) << "at exactly 7.5 the boss counts";

    destroy(*g.find("Player"));
    g.frames(1);
    // Read one frame after the ship is destroyed, so a last count in the frame of its removal does
    // not spoil the comparison.
    float held = b.timer;
    g.seconds(3);
    EXPECT_EQ(b.timer, held) << "no ship, no count";
    EXPECT_EQ(g.count_named("B1") + g.count_named("B2"), 0u);
}

// Runs two minutes of play, about 60 selections at Shottime 2, and sorts the new shots by name.
// Totals are divided by the number of attacks of that kind, so the outcome does not depend on how
// the rolls fall as long as both kinds turn up more than ten times.
TEST(Giant1, EverySelectionStartsTheRolledAttackAndEachFiresAtItsRateForOneAndAHalfSeconds) {
    EnemyGame eg(boss_files(boss_box(Kind::Giant1)));
    Game& g = eg.g;
    GameObject* o = spawn_boss(eg);
    game::Giant1& b = boss_of<game::Giant1>(o);
    const Vec3 m0 = muzzle(g, 0), m1 = muzzle(g, 1), m2 = muzzle(g, 2);
    Fresh fresh;
    fresh.take(g);
    int barrages = 0, salvos = 0;
    size_t bullets = 0, rockets = 0;
    for (int frame = 0; frame < 60 * 120; ++frame) {
        // A timer that is lower after the frame than before it shows that a selection took place
        // and started the count again.
        float before = b.timer;
        g.frames(1);
        if (b.timer < before) {
            // With Shottime 2 the last attack is over, so only the rolled one runs.
            bool low = b.Randomshot <= 50;
            ASSERT_EQ(b.barrage, low) << "roll " << b.Randomshot;
            ASSERT_EQ(b.ShotRockets, !low) << "roll " << b.Randomshot;
            (low ? barrages : salvos) += 1;
        }
        std::vector<GameObject*> spawned = fresh.take(g);
        for (GameObject* s : named(spawned, "B1")) {
            ++bullets;
            // Barrage bullets are spread up to 0.3 to either side of muzzle 0, with a little added
            // for float rounding. Their height is not spread, so y must match exactly and
            // identifies the muzzle.
            EXPECT_NEAR(g.pos(s).x, m0.x, 0.3f + 1e-4f);
            EXPECT_EQ(g.pos(s).y, m0.y);
        }
        for (GameObject* s : named(spawned, "B2")) {
            ++rockets;
            // The ship is below the boss: launchers 1 and 2, at the height of 1.
            EXPECT_TRUE(g.pos(s).x == m1.x || g.pos(s).x == m2.x) << g.pos(s).x;
            EXPECT_EQ(g.pos(s).y, m1.y);
        }
    }
    ASSERT_GT(barrages, 10);
    ASSERT_GT(salvos, 10);
    // One bullet per 0.15 s and one rocket per 0.3 s for 1.5 s, give or take the carried clock.
    EXPECT_NEAR(double(bullets) / barrages, 10, 1);
    EXPECT_NEAR(double(rockets) / salvos, 5, 1);
}

TEST(Giant1, RocketsComeFromTheLaunchersOnTheShipsSideAndWaitForAShip) {
    // a and b are the launchers that may fire, and height is the muzzle whose y both of them use.
    // With the ship level or above, rockets leave at the x of T3 or T4 but always at T3's height,
    // 0.5 over the boss, although T4 itself stands at 0.8. A ship exactly level counts as above.
    struct Case { float ship_dy; int a, b, height; };
    const Case cases[] = {{-3, 1, 2, 1}, {0, 3, 4, 3}, {2, 3, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ship " << c.ship_dy << " from the boss");
        // Shottime 100 puts the next selection far beyond the test, so the attacks seen are the
        // ones switched on by hand.
        EnemyGame eg(boss_files(boss_box(Kind::Giant1, {{"Shottime", 100}})));
        Game& g = eg.g;
        GameObject* o = spawn_boss(eg);
        game::Giant1& b = boss_of<game::Giant1>(o);
        g.world().set_position(*g.find("Player"), {3, g.pos(o).y + c.ship_dy, -5});
        Fresh fresh;
        fresh.take(g);
        std::set<float> xs;
        // Four salvos of about five rockets give both launchers of the pair ample chance to be
        // used, which the comparison of the whole set at the end requires.
        for (int salvo = 0; salvo < 4; ++salvo) {
            b.ShotRockets = true;
            // Timer2 measures how long the attack has run. Without the reset the next salvo would
            // start with its time already used up and end at once.
            b.Timer2 = 0;
            // 95 frames are 1.58 s, just past the 1.5 s an attack lasts, so the flag must be down
            // by the end of the loop.
            for (int i = 0; i < 95; ++i) {
                g.frames(1);
                for (GameObject* s : named(fresh.take(g), "B2")) {
                    xs.insert(g.pos(s).x);
                    EXPECT_EQ(g.pos(s).y, muzzle(g, c.height).y);
                }
            }
            EXPECT_FALSE(b.ShotRockets);
        }
        EXPECT_EQ(xs, (std::set<float>{muzzle(g, c.a).x, muzzle(g, c.b).x})) << "both launchers of the pair, no other";
    }

    // Without a ship a salvo spawns nothing, still ends on time, and its clock carries over.
    EnemyGame eg(boss_files(boss_box(Kind::Giant1, {{"Shottime", 100}})));
    Game& g = eg.g;
    game::Giant1& b = boss_of<game::Giant1>(spawn_boss(eg));
    destroy(*g.find("Player"));
    g.frames(1);
    b.ShotRockets = true;
    b.Timer2 = 0;
    b.barragetime = 0;
    // 1.45 s and then 0.1 s more bracket the end of the salvo at 1.5 s.
    g.seconds(1.45);
    EXPECT_TRUE(b.ShotRockets);
    g.seconds(0.1);
    EXPECT_FALSE(b.ShotRockets);
    EXPECT_EQ(g.count_named("B2"), 0u);
    // Each rocket would have taken its interval off this clock. None was fired, so the full 1.5 s
    // is still on it.
    EXPECT_NEAR(b.barragetime, 1.5f, 0.02);
}

TEST(Giant1, DamageByTagAndOneDeathChainThatPaysAndEndsTheLevelAtItsEnd) {
    // The director brings in the box here instead of spawn_boss, so that the boss's report can
    // empty a real stage and go on to end the level.
    json d = {{"Enemybox", json::array({"@bosses/B", nullptr})}, {"chance", -1}};
    EnemyGame eg(boss_files(boss_box(Kind::Giant1, {{"Life", 6}, {"Shottime", 100}}), d));
    Game& g = eg.g;
    GameObject* o = g.find("Boss");
    ASSERT_TRUE(o);
    game::Giant1& b = boss_of<game::Giant1>(o);
    // Kept as a pointer because a lookup by name no longer finds the rig once the death hides it.
    GameObject* rig = g.find("Rig");
    // Saved now: the muzzles go with the boss, and the blast positions are compared after that.
    std::vector<Vec3> m;
    for (int i = 0; i < 5; ++i) m.push_back(muzzle(g, i));
    const Color flash{1, 1, 1, 10}, normal{1, 1, 1, 1};

    struct Hit { const char* tag; int collision; };
    // The collision values are running totals, not damage per hit: an enemy bullet adds nothing,
    // touching the ship adds 1, and a player's bullet brings the sum to 2.
    for (Hit h : {Hit{"Enemybullet1", 0}, Hit{"Player", 1}, Hit{"Playerbullet1", 2}}) {
        SCOPED_TRACE(h.tag);
        eg.hit(o, h.tag);
        g.frames(1);
        EXPECT_EQ(b.Collision, h.collision);
        EXPECT_EQ(o->sprite->color, h.collision ? flash : normal);
        // The flash is still on 9 frames after the hit (0.15 s) and gone after 11 (0.18 s).
        // Waiting for it to end also keeps one hit's colour out of the next case.
        g.frames(8);
        EXPECT_EQ(o->sprite->color, h.collision ? flash : normal);
        g.frames(2);
        EXPECT_EQ(o->sprite->color, normal);
    }

    // A barrage under way goes on from the hidden boss.
    b.barrage = true;
    b.Timer2 = 0;
    // Two rockets in one frame overshoot Life 6 and start one chain.
    eg.hit(o, "Playerrocket");
    eg.hit(o, "Playerrocket");
    g.frames(1);
    // 2 from the earlier hits plus 3 for each rocket. The total passes Life 6 within one frame,
    // yet Once shows a single chain.
    EXPECT_EQ(b.Collision, 8);
    EXPECT_EQ(b.Once, 1);
    EXPECT_FALSE(o->sprite->visible);
    EXPECT_FALSE(g.world().active_in_hierarchy(*rig));
    EXPECT_FALSE(g.find("Rig")) << "found by name no more";
    // The boss only hides its sprite and its rig. It has to stay active itself, because its own
    // updates run the rest of the barrage and the chain of blasts.
    EXPECT_TRUE(g.world().active_in_hierarchy(*o));
    ASSERT_EQ(g.count_named("Big"), 1u);
    EXPECT_EQ(g.pos(g.find("Big")), g.pos(o));
    size_t bullets = g.count_named("B1");

    Fresh fresh;
    fresh.take(g);
    std::vector<Vec3> blasts;
    eg.hit(o, "Playerbullet1");  // later hits count and flash but start nothing
    for (int i = 0; i < 34; ++i) {  // to 0.57 s after the fatal hit
        g.frames(1);
        for (GameObject* s : named(fresh.take(g), "Sparkle")) blasts.push_back(g.pos(s));
    }
    EXPECT_EQ(b.Collision, 9);
    EXPECT_EQ(g.count_named("Big"), 1u);
    EXPECT_GT(g.count_named("B1"), bullets);
    EXPECT_EQ(blasts.size(), 3u);
    EXPECT_EQ(g.manage().Score, 0) << "nothing is paid before the chain ends";
    EXPECT_EQ(g.find("Score")->text->text, "SCORE : 0");
    EXPECT_TRUE(g.find("Box"));

    g.frames(4);  // 0.63 s
    for (GameObject* s : named(fresh.take(g), "Sparkle")) blasts.push_back(g.pos(s));
    // One blast at each of T1, T3, T2 and T4, in that order, and none at T0. The fourth falls
    // within these last four frames, as do the boss's removal and the payment.
    EXPECT_EQ(blasts, (std::vector<Vec3>{m[1], m[3], m[2], m[4]}));
    EXPECT_FALSE(g.find("Boss"));
    EXPECT_EQ(g.manage().Score, 100);
    EXPECT_EQ(g.find("Score")->text->text, "SCORE : 100");
    EXPECT_FALSE(g.find("Box")) << "the report empties the box";
    EXPECT_FALSE(g.find("Managelevel")) << "and it was the last stage";
    ASSERT_TRUE(g.find("Player"));
    EXPECT_TRUE(g.find("Player")->get<game::Player>()->Moveup);
    g.seconds(3.1);
    EXPECT_TRUE(g.find("Winmenu"));
    // Checked again after the win menu is up, so a second payment during the end of the level
    // would show.
    EXPECT_EQ(g.manage().Score, 100);
}

// ---- Turret bosses (second and third) ------------------------------------------------

TEST(TurretBoss, StandsStillOutsideTheGateAndTurnsBothGunsToTheShip) {
    for (Kind kind : {Kind::Giant2, Kind::Giant3}) {
        SCOPED_TRACE(kind_name(kind));
        EnemyGame eg(boss_files(boss_box(kind, {{"Shottime", 2.6}})));
        Game& g = eg.g;
        GameObject* o = spawn_boss(eg, 8);
        GameObject* ship = g.find("Player");
        GameObject* guns[] = {g.find("GunA"), g.find("GunB")};
        // The two turret bosses are separate types, so the timer is fetched through the matching
        // one, afresh at each call.
        auto timer = [&] { return kind == Kind::Giant2 ? boss_of<game::Giant2>(o).timer : boss_of<game::Giant3>(o).timer; };
        auto facing = [&](GameObject* gun, float angle) {
            // Compares angles modulo a full turn: 270 and -90 differ by 360, whose remainder is 0,
            // so they count as the same facing.
            return std::abs(std::remainder(g.world().rotation_z(*gun) - angle, 360.0f)) < 1e-3f;
        };
        g.seconds(4);
        EXPECT_EQ(timer(), 0);
        for (GameObject* gun : guns) EXPECT_TRUE(facing(gun, 270)) << "above 7.5 the guns stay put";

        g.world().set_position(*o, {0, 5, 0});
        struct Aim { Vec3 ship; float angle; };
        // Expected angles are those of the line from the boss at (0, 5) to the ship. A ship at (3,
        // 8) is 3 across and 3 up, hence 45 degrees; one exactly on the boss's centre gives no
        // direction and is expected to yield 0. Each turn must be complete within one frame.
        for (Aim a : {Aim{{0, -5, -5}, -90}, Aim{{3, 5, -5}, 0}, Aim{{-3, 5, -5}, 180}, Aim{{3, 8, -5}, 45}, Aim{{0, 5, -5}, 0}}) {
            g.world().set_position(*ship, a.ship);
            g.frames(1);
            // Measured from the boss's centre, not from each gun.
            for (GameObject* gun : guns) EXPECT_TRUE(facing(gun, a.angle)) << "ship at " << a.ship.x << ", " << a.ship.y;
        }
        destroy(*ship);
        g.frames(1);
        float held = timer();
        auto shots = [&] { return g.count_named("B1") + g.count_named("B2") + g.count_named("B3") + g.count_named("Beam"); };
        size_t before = shots();
        g.seconds(5);
        EXPECT_EQ(timer(), held);
        EXPECT_EQ(shots(), before) << "no ship: attacks under way stand still";
    }
}

// Shotgun volleys, in seconds since the boss's first active frame.
TEST(TurretBoss, ShotgunFiresFromTwoAndAHalfSecondsToTheSelectionExceptThroughItsFirstPeriod) {
    struct Window { float from, to; };
    struct Case { Kind kind; float shottime; bool gun2; std::vector<Window> windows; };
    // Volleys start 2.5 s into each count and stop at the selection, but the first burst lasts at
    // least 1.5 s. With Shottime 3 it runs from 2.5 to 4, past the selection at 3; later ones run
    // 5.5 to 6 and 8.5 to 9. With Shottime 5 the 1.5 s are over at 4, so the selection at 5 ends
    // it. At 2.5 the selection comes first and nothing fires.
    const Case cases[] = {
        {Kind::Giant2, 2.5f, true, {}},
        {Kind::Giant2, 3, true, {{2.5f, 4}, {5.5f, 6}, {8.5f, 9}}},  // the first period runs on past the selection at 3
        {Kind::Giant2, 5, false, {{2.5f, 5}, {7.5f, 10}}},
        {Kind::Giant3, 3, true, {{2.5f, 4}, {5.5f, 6}, {8.5f, 9}}},
        {Kind::Giant3, 4.5f, false, {{2.5f, 4.5f}, {7, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kind_name(c.kind) << " Shottime " << c.shottime << (c.gun2 ? ", two guns" : ", one gun"));
        json fields = {{"Shottime", c.shottime}};
        if (!c.gun2) fields["Gun2"] = nullptr;
        EnemyGame eg(boss_files(boss_box(c.kind, fields)));
        Game& g = eg.g;
        spawn_boss(eg);
        const Vec3 m3 = muzzle(g, 3), m5 = muzzle(g, 5);
        // Shortest allowed gap between volleys: the third boss's shotgun fires three times slower
        // than the second's.
        const float interval = c.kind == Kind::Giant2 ? 0.1f : 0.3f;
        const float frame = 1.0f / 60;
        Fresh fresh;
        fresh.take(g);
        std::vector<float> volleys;
        // Starts at 2 because spawn_boss has already run the first active frame, so i * frame is
        // the time on the boss's own clock.
        for (int i = 2; i <= 60 * 10; ++i) {
            g.frames(1);
            std::vector<GameObject*> shots = named(fresh.take(g), "B2");
            if (shots.empty()) continue;
            volleys.push_back(i * frame);
            // A volley is one shot per gun, the T3 shot created first and the T5 shot second.
            // Without Gun2 the second one is left out.
            ASSERT_EQ(shots.size(), c.gun2 ? 2u : 1u);
            EXPECT_EQ(g.pos(shots[0]), m3);
            if (c.gun2) {
                EXPECT_EQ(g.pos(shots[1]), m5);
            }
        }
        for (size_t i = 1; i < volleys.size(); ++i)
            EXPECT_GE(volleys[i] - volleys[i - 1], interval - 1e-3f) << "volleys at " << volleys[i - 1] << " and " << volleys[i];
        if (c.windows.empty()) {
            EXPECT_TRUE(volleys.empty()) << volleys.size() << " volleys";
        }
        for (float t : volleys) {
            bool inside = false;
            // Half a frame early and one and a half frames late are accepted, since the boss can
            // only act on whole frames.
            for (Window w : c.windows) inside |= t >= w.from - frame / 2 && t <= w.to + frame * 1.5f;
            EXPECT_TRUE(inside) << "volley at " << t;
        }
        // Being inside a window is not enough: a shotgun that started late or stopped early would
        // pass that. So a volley is required near both edges. For the second boss's window from
        // 2.5 to 4 that means one by about 2.63 and one no earlier than about 3.87.
        for (Window w : c.windows) {
            bool starts = false, ends = false;
            for (float t : volleys) {
                starts |= t >= w.from - frame / 2 && t <= w.from + interval + 2 * frame;
                ends |= t <= w.to + frame * 1.5f && t >= w.to - interval - 2 * frame;
            }
            EXPECT_TRUE(starts && ends) << "window " << w.from << " to " << w.to;
        }
    }
}

TEST(TurretBoss, BarrageVolleysPairTheirBulletsAtMuzzlesOneThenTwo) {
    // at1 and at2 are the shots expected at muzzles 1 and 2. The second boss fires the same bullet
    // from both; the third fires Bulletright at 1 and Bulletleft at 2.
    struct Case { Kind kind; const char* at1; const char* at2; };
    for (Case c : {Case{Kind::Giant2, "B1", "B1"}, Case{Kind::Giant3, "B1", "B3"}}) {
        SCOPED_TRACE(kind_name(c.kind));
        EnemyGame eg(boss_files(boss_box(c.kind, {{"Shottime", 100}})));
        Game& g = eg.g;
        GameObject* o = spawn_boss(eg);
        const Vec3 m1 = muzzle(g, 1), m2 = muzzle(g, 2);
        // Clearing barragetime as well as Timer2 starts the firing clock from zero, so time saved
        // up earlier cannot add volleys.
        auto force = [](auto& b) { b.barrage = true; b.Timer2 = 0; b.barragetime = 0; };
        if (c.kind == Kind::Giant2) force(boss_of<game::Giant2>(o));
        else force(boss_of<game::Giant3>(o));
        Fresh fresh;
        fresh.take(g);
        int volleys = 0;
        // 100 frames outlast the 1.5 s barrage but end before the shotgun would start at 2.5 s.
        // Otherwise its shots would break the count of two per frame.
        for (int i = 0; i < 100; ++i) {
            g.frames(1);
            std::vector<GameObject*> spawned = fresh.take(g);
            if (spawned.empty()) continue;
            ++volleys;
            ASSERT_EQ(spawned.size(), 2u);
            EXPECT_EQ(spawned[0]->name_str(), c.at1);
            EXPECT_EQ(spawned[1]->name_str(), c.at2);
            EXPECT_NEAR(g.pos(spawned[0]).x, m1.x, 0.3f + 1e-4f);
            EXPECT_EQ(g.pos(spawned[0]).y, m1.y);
            EXPECT_NEAR(g.pos(spawned[1]).x, m2.x, 0.3f + 1e-4f);
            EXPECT_EQ(g.pos(spawned[1]).y, m2.y);
        }
        EXPECT_NEAR(volleys, 10, 1) << "a volley every 0.15 s for 1.5 s";
    }
}

TEST(TurretBoss, EachLaserAttackPutsOutOneBeamThatRidesWithTheBossAndGoesAtDeathStart) {
    for (Kind kind : {Kind::Giant2, Kind::Giant3}) {
        SCOPED_TRACE(kind_name(kind));
        // Life 3 makes a single player's rocket fatal.
        EnemyGame eg(boss_files(boss_box(kind, {{"Shottime", 100}, {"Life", 3}})));
        Game& g = eg.g;
        GameObject* o = spawn_boss(eg);
        GameObject* gun = g.find("GunA");
        auto run = [&](auto& b) {
            // Onceshot records that the current attack has put out its beam. It must be cleared
            // along with Timer2, or a repeated attack would bring no new beam.
            auto laser = [&] { b.ShotLaser = true; b.Onceshot = false; b.Timer2 = 0; };
            laser();
            g.frames(1);
            ASSERT_EQ(g.count_named("Beam"), 1u);
            GameObject* first = g.find("Beam");
            EXPECT_EQ(first->parent(), o->self);
            expect_near(g.pos(first), muzzle(g, 0));
            // Output refers to the newest beam only. That is why the death below removes the
            // second beam at once and leaves the first to go with its parent.
            EXPECT_EQ(b.Output.get(), first);
            g.seconds(1.4);
            EXPECT_TRUE(b.ShotLaser);
            g.seconds(0.15);
            EXPECT_FALSE(b.ShotLaser);
            EXPECT_EQ(g.count_named("Beam"), 1u) << "one beam per attack";

            g.world().set_position(*o, {2, 4, 0});
            expect_near(g.pos(first), muzzle(g, 0));  // the beam moves with the boss
            laser();
            g.frames(1);
            ASSERT_EQ(g.count_named("Beam"), 2u);
            GameObject* second = b.Output.get();
            ASSERT_TRUE(second);
            EXPECT_NE(second, first);

            // Dying mid-attack: the newest beam goes at once, nothing fires and the guns rest.
            b.barrage = true;
            // Barrage and shotgun are switched on just before the fatal hit to show that the
            // turret bosses cease fire when they die, unlike the first boss, whose barrage goes
            // on.
            b.Shotgun = true;
            b.Timer2 = 0;
            eg.hit(o, "Playerrocket");
            g.frames(1);
            EXPECT_TRUE(second->destroyed());
            EXPECT_FALSE(first->destroyed());
            float aim = g.world().rotation_z(*gun);
            // From the boss at (2, 4) this ship lies at 180 degrees, so a gun that was still
            // tracking would visibly turn.
            g.world().set_position(*g.find("Player"), {-4, 4, -5});
            auto shots = [&] { return g.count_named("B1") + g.count_named("B2") + g.count_named("B3"); };
            size_t before = shots();
            g.seconds(0.5);
            EXPECT_EQ(shots(), before);
            EXPECT_EQ(g.world().rotation_z(*gun), aim);
            // Together with the frames before, this is about 0.67 s after the fatal hit, past the
            // end of the chain.
            g.seconds(0.15);
            EXPECT_FALSE(g.find("Boss"));
            EXPECT_FALSE(g.find("Beam")) << "the older beam goes with the boss";
            EXPECT_EQ(g.manage().Score, 100);
            EXPECT_EQ(g.count_named("Big"), 1u);
            EXPECT_EQ(g.count_named("Sparkle"), 4u);
            EXPECT_FALSE(g.find("Box"));
        };
        if (kind == Kind::Giant2) run(boss_of<game::Giant2>(o));
        else run(boss_of<game::Giant3>(o));
    }
}

// ---- All three -----------------------------------------------------------------------

namespace {

// Seeds the game's generator so that its next draw from 0 to 100 is `roll`.
void next_roll_is(Game& g, int roll) {
    // Tries seeds until a fresh generator's first draw is the wanted roll, then gives that seed to
    // the game. The roll must lie in 0 to 100 or the search never ends, and nothing else may draw
    // from the game's generator before the selection.
    for (uint64_t seed = 1;; ++seed) {
        if (Random(seed).range(0, 100) != roll) continue;
        g.engine().random().seed(seed);
        return;
    }
}

// The boss's flags, whichever boss it is: barrage, the other attack (salvo or laser), timers.
struct Flags { bool* barrage; bool* other; float* timer; float* shottime; float* timer2; bool* onceshot; };
Flags flags_of(Kind kind, GameObject* o) {
    if (kind == Kind::Giant1) {
        auto& b = boss_of<game::Giant1>(o);
        return {&b.barrage, &b.ShotRockets, &b.timer, &b.Shottime, &b.Timer2, nullptr};
    }
    if (kind == Kind::Giant2) {
        auto& b = boss_of<game::Giant2>(o);
        return {&b.barrage, &b.ShotLaser, &b.timer, &b.Shottime, &b.Timer2, &b.Onceshot};
    }
    auto& b = boss_of<game::Giant3>(o);
    return {&b.barrage, &b.ShotLaser, &b.timer, &b.Shottime, &b.Timer2, &b.Onceshot};
}

}  // namespace

TEST(AllBosses, ARollOfFiftyStartsABarrageAndFiftyOneTheOtherAttack) {
    for (Kind kind : {Kind::Giant1, Kind::Giant2, Kind::Giant3}) {
        for (int roll : {50, 51}) {
            SCOPED_TRACE(testing::Message() << kind_name(kind) << " roll " << roll);
            EnemyGame eg(boss_files(boss_box(kind, {{"Shottime", 3}})));
            Game& g = eg.g;
            Flags f = flags_of(kind, spawn_boss(eg));
            *f.timer = *f.shottime;  // the next frame selects
            if (f.onceshot) *f.onceshot = true;  // as left by an earlier laser attack
            // Set directly before the frame that selects, so that no other draw uses up the
            // prepared roll.
            next_roll_is(g, roll);
            g.frames(1);
            EXPECT_EQ(*f.timer, 0);
            EXPECT_EQ(*f.barrage, roll == 50);
            EXPECT_EQ(*f.other, roll == 51);
            if (f.onceshot) {
                // The beam appears in the same frame as the selection, even though Onceshot was
                // left true: choosing a laser has to clear it.
                EXPECT_EQ(g.count_named("Beam"), roll == 51 ? 1u : 0u) << "a new laser attack puts out its own beam";
            }
        }
    }
}

// Both attacks share Timer2. The barrage is served first and uses up the 1.5 s, so the waiting
// attack finds its time over on its first frame and ends there.
TEST(AllBosses, AnAttackChosenDuringABarrageWaitsBehindItAndEndsInTheFirstFrameAfter) {
    for (Kind kind : {Kind::Giant1, Kind::Giant2, Kind::Giant3}) {
        SCOPED_TRACE(kind_name(kind));
        EnemyGame eg(boss_files(boss_box(kind, {{"Shottime", 100}})));
        Game& g = eg.g;
        Flags f = flags_of(kind, spawn_boss(eg));
        const char* other_shot = kind == Kind::Giant1 ? "B2" : "Beam";
        *f.barrage = *f.other = true;
        *f.timer2 = 0;
        int frames = 0;
        // The limit of 200 frames ends the loop if the barrage never stops; the check on the frame
        // count then fails instead of the test hanging.
        while (*f.barrage && frames < 200) {
            EXPECT_EQ(g.count_named(other_shot), 0u) << "served after the barrage, not beside it";
            g.frames(1);
            ++frames;
        }
        // 1.5 s at 60 frames a second, with one frame of leeway for rounding.
        EXPECT_NEAR(frames, 90, 1);
        EXPECT_TRUE(*f.other);
        g.frames(1);
        EXPECT_FALSE(*f.other);
        // The salvo has a single frame to fire in, so it yields one rocket at most, or none if its
        // clock is not yet due. A beam does not wait for that clock, hence the stricter count for
        // the turret bosses.
        EXPECT_LE(g.count_named(other_shot), 1u);
        if (kind != Kind::Giant1) {
            EXPECT_EQ(g.count_named(other_shot), 1u) << "the beam still comes out";
        }
    }
}
