// The simple movers: the diagonal cut, the sway, the steady fall with pickup collection, the
// spin; and what each real pickup does to the ship.
#include <gtest/gtest.h>
#include "enemy_game.h"
#include "game/enemies/moveenemy3.h"
#include "game/enemies/moveleftandright.h"
#include "game/enemies/movedown.h"
#include "game/enemies/rotation.h"
#include "game/player/player.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

// Length of one simulated frame. The expected distances below are whole frame counts times this,
// so they hold only while the fixture steps at 60 frames a second.
constexpr float kStep = 1.0f / 60.0f;

// Builds the JSON of one template node. The extra keys are copied in last, so a key that is also
// called "name" or "behaviours" replaces the first value.
json mover(const char* name, json behaviours, json extra = json::object()) {
    json o = {{"name", name}, {"behaviours", behaviours}};
    for (auto& [k, v] : extra.items()) o[k] = v;
    return o;
}

// Adds the template to the base file set before the game is built, since a spawn looks it up by
// path. The file name decides that path, not the "name" inside: the group test stores "Group"
// under G and spawns "mv/G".
EnemyGame game_with(const std::string& name, json tmpl) {
    auto f = enemy_game_files();
    f["templates/mv/" + name + ".json"] = tmpl;
    return EnemyGame(f);
}

}  // namespace

// All starts are at y 0, already below the 2.2 line, so the cut begins in the first frame. The
// side is chosen once: from x 1 the half-second cut moves 31 * 0.05 = 1.55 units and ends at
// -0.55, past the centre, without turning back.
TEST(Moveenemy3, CutsTowardsTheCentreLineOnceForTimerSecondsFromYTwoPointTwo) {
    struct Case { Vec3 start; float timer; float dx_per_step; int cut_steps; };
    // Sideways distance of one frame at Speed 3, which is 0.05 units. It must match the Speed
    // written into the template below.
    const float s = 3 * kStep;
    // cut_steps: frames that move diagonally; a routine's wait ends in a frame's routine
    // phase, after that frame's motion, so a cut of T seconds spans T * 60 + 1 frames.
    const Case cases[] = {
        {{1, 0, 0}, 0.5f, -s, 31},   // below the line at its first frame, right of centre
        {{-1, 0, 0}, 0.5f, s, 31},   // left of centre: cuts right
        {{0, 0, 0}, 0.5f, 0, 0},     // on the centre line: falls straight
        {{1, 0, 0}, 0, -s, 2},       // Timer 0: the cut ends at the next frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.start.x << " Timer " << c.timer);
        EnemyGame eg = game_with("M", mover("M", {{"Moveenemy3", {{"Speed", 3}, {"Timer", c.timer}}}}));
        GameObject* o = eg.spawn("mv/M", c.start);
        eg.g.frames(1);
        auto& m = *o->get<game::Moveenemy3>();
        // Once is set even for the ship on the centre line, which uses up its cut without moving
        // sideways.
        EXPECT_TRUE(m.Once);
        EXPECT_NEAR(eg.g.pos(o).x - c.start.x, c.dx_per_step, 1e-5) << "the cut starts in the first frame";
        eg.g.seconds(2);
        // By now 1 + 120 = 121 frames have run, far more than any cut here lasts, so the offset
        // must have stopped growing at cut_steps frames. With Timer 0 that is 2 * 0.05 = 0.1
        // units.
        EXPECT_NEAR(eg.g.pos(o).x - c.start.x, c.dx_per_step * float(c.cut_steps), 1e-4);
        // The fall counts all 121 frames, 6.05 units: cutting sideways does not slow the descent.
        EXPECT_NEAR(eg.g.pos(o).y - c.start.y, -3 * kStep * 121, 1e-3) << "it falls at Speed throughout";
        EXPECT_FALSE(m.Moveleft || m.Moveright);
    }
}

// At Speed 6 a frame moves 0.1 units, so the fall from y 5 to the line takes about 28 frames. The
// quarter-second cut then spans 0.25 * 60 + 1 = 16 frames and takes x from 2 to 0.4.
TEST(Moveenemy3, FallsStraightAboveTheLineAndCutsOnlyOnce) {
    EnemyGame eg = game_with("M", mover("M", {{"Moveenemy3", {{"Speed", 6}, {"Timer", 0.25}}}}));
    GameObject* o = eg.spawn("mv/M", {2, 5, 0});
    eg.g.frames(1);
    while (eg.g.pos(o).y > 2.2f) {
        // Exact equality is meant: above the line nothing at all may be added to x.
        EXPECT_EQ(eg.g.pos(o).x, 2);
        eg.g.frames(1);
    }
    eg.g.seconds(3);
    float x = eg.g.pos(o).x;
    EXPECT_NEAR(x, 2 - 6 * kStep * 16, 1e-3);
    // The mover is still below the line and still off centre here, so only the spent cut keeps x
    // from changing again.
    eg.g.seconds(2);
    EXPECT_EQ(eg.g.pos(o).x, x) << "one cut in its life";
}

// Left and Right start the sway, and Return is how far from the start the mover may go before it
// is driven back. With both set the two drives cancel, so the mover falls as straight as with
// neither.
TEST(Moveleftandright, SwaysAroundItsStartOnlyWhenOneDirectionIsDriven) {
    struct Case { const char* name; float ret; bool left, right; bool sways; };
    const Case cases[] = {
        {"neither driven", 1.5f, false, false, false},
        {"both driven", 1.5f, true, true, false},
        {"right first", 1.5f, false, true, true},
        {"left first", 1.5f, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyGame eg = game_with("S", mover("S", {{"Moveleftandright",
            {{"Speed", 4}, {"SpeedDown", 1.5}, {"Left", c.left}, {"Right", c.right}, {"Return", c.ret}}}}));
        GameObject* o = eg.spawn("mv/S", {1, 3, 0});
        float lo = 1, hi = 1;
        // The extremes are gathered on each of the 600 frames, because a final position alone
        // could not tell a sway from a straight fall.
        for (int i = 0; i < 600; ++i) {
            eg.g.frames(1);
            lo = std::min(lo, eg.g.pos(o).x);
            hi = std::max(hi, eg.g.pos(o).x);
        }
        EXPECT_NEAR(eg.g.pos(o).y, 3 - 1.5f * 10, 1e-2);
        auto& m = *o->get<game::Moveleftandright>();
        // PositionX keeps the x of the start, 1, as the centre of the sway; it must not follow the
        // mover.
        EXPECT_EQ(m.PositionX, 1);
        if (c.sways) {
            // The mover passes its bound before it turns, so with Return 1.5 the lowest x must be
            // below -0.5. The 2.5 units of slack further down limit that overshoot to x above -3.
            EXPECT_LT(lo, 1 - c.ret);
            EXPECT_GT(hi, 1 + c.ret);
            EXPECT_GT(lo, 1 - c.ret - 2.5f);
            EXPECT_LT(hi, 1 + c.ret + 2.5f);
        } else {
            EXPECT_NEAR(lo, 1, 1e-3);
            EXPECT_NEAR(hi, 1, 1e-3);
            EXPECT_EQ(m.SpeedLeft, m.SpeedRight);
        }
    }
}

// With Return 0 the start itself counts as a bound, so the mover drives left although the template
// sets neither direction. With Return 1.5 the same template would fall straight, as the "neither
// driven" case shows.
TEST(Moveleftandright, WithReturnZeroItIsAtABoundAtOnceAndDrivesLeft) {
    EnemyGame eg = game_with("S", mover("S", {{"Moveleftandright", {{"Speed", 4}, {"SpeedDown", 1}, {"Return", 0}}}}));
    GameObject* o = eg.spawn("mv/S", {1, 3, 0});
    eg.g.frames(1);
    auto& m = *o->get<game::Moveleftandright>();
    EXPECT_TRUE(m.Left);
    EXPECT_FALSE(m.Right);
    EXPECT_LT(eg.g.pos(o).x, 1);
}

// Score decides whether touching the ship counts: without it the same contact leaves the pickup
// falling and makes no flash.
TEST(Movedown, APickupTouchingTheShipFlashesOnceAndIsGoneAtTheEndOfTheFrame) {
    struct Case { bool score; size_t flashes; bool stays; };
    for (const Case& c : {Case{true, 1, false}, Case{false, 0, true}}) {
        SCOPED_TRACE(c.score);
        EnemyGame eg = game_with("P", mover("P", {{"Movedown", {{"Speed", 2}, {"Score", c.score}, {"Particle", "@fx/Sparkle"}}}},
                                             {{"tag", "Gun"}, {"layer", "pickup"}, {"collider", {{"circle", 0.4}}}}));
        Game& g = eg.g;
        GameObject* p = eg.spawn("mv/P", {3, 2, 0});
        // One second at Speed 2 brings the pickup from y 2 to 0, which gives the flash position
        // below a known base.
        g.seconds(1);
        EXPECT_NEAR(g.pos(p).y, 0, 1e-3);
        eg.hit(p, "Player");
        g.frames(1);
        EXPECT_EQ(g.count_named("Sparkle"), c.flashes);
        // The pickup is looked up by name because p may no longer point to a live object after the
        // contact frame.
        EXPECT_EQ(g.find("P") != nullptr, c.stays);
        if (c.flashes) {
            // The contact frame still moves the pickup by 2 / 60 before the flash is placed, hence
            // just under 0 rather than at 0.
            EXPECT_NEAR(g.pos(g.find("Sparkle")).y, -2 * kStep, 1e-4) << "where it was collected";
        }
    }
}

// Moveenemy3 and Movedown leave their parent in their first frame and so outlive it;
// Moveleftandright and Rotation stay attached and are destroyed with it.
TEST(Movers, GroupMembersFlyOnWhenTheirGroupGoesAndPauseFreezesEveryMover) {
    json group = {{"name", "Group"}, {"children", json::array({
        mover("Cut", {{"Moveenemy3", {{"Speed", 3}, {"Timer", 1}}}}, {{"position", {-1, 0}}}),
        mover("Fall", {{"Movedown", {{"Speed", 2}}}}, {{"position", {1, 0}}}),
        mover("Sway", {{"Moveleftandright", {{"Speed", 3}, {"SpeedDown", 1}, {"Right", true}, {"Return", 1}}}}, {{"position", {0, 1}}}),
        mover("Spin", {{"Rotation", {{"Speed", 90}}}}, {{"position", {0, -1}}})})}};
    EnemyGame eg = game_with("G", group);
    Game& g = eg.g;
    GameObject* root = eg.spawn("mv/G", {0, 5, 0});
    g.frames(1);
    GameObject* cut = g.find("Cut");
    GameObject* fall = g.find("Fall");
    EXPECT_FALSE(g.world().get(cut->parent()));
    EXPECT_FALSE(g.world().get(fall->parent()));
    destroy(*root);
    g.frames(1);
    // The same pointers must come back, since cut and fall are used again after the pause.
    ASSERT_EQ(g.find("Cut"), cut);
    ASSERT_EQ(g.find("Fall"), fall);
    EXPECT_FALSE(g.find("Sway")) << "movers that do not detach go with their group";

    eg.spawn("mv/G", {0, 5, 0});  // a second group: its sway and spin stay attached
    g.frames(30);
    g.engine().set_time_scale(0);
    // The first group's sway and spin are gone, so these names can only find the second group's.
    // The cut and fall are still the detached ones from the first.
    std::vector<GameObject*> all = {cut, fall, g.find("Sway"), g.find("Spin")};
    std::vector<Vec3> before;
    for (GameObject* o : all) before.push_back(g.pos(o));
    // The spin turns on the spot, so its position would look frozen even if it kept turning; its
    // angle is compared separately.
    float turn = g.world().rotation_z(*g.find("Spin"));
    // Frames keep running at time scale 0, but with no game time passing nothing may move, so the
    // comparison is exact.
    g.seconds(1);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(g.pos(all[i]), before[i]) << all[i]->name_str();
    EXPECT_EQ(g.world().rotation_z(*g.find("Spin")), turn);
    g.engine().set_time_scale(1);
}

// A quarter turn carries the rim's offset from (2, 0) to (0, 2), so it ends at (1, 3) with the hub
// still at (1, 1). Positive Speed turns counterclockwise.
TEST(Rotation, TurnsAtSpeedCarryingItsChildrenRoundIt) {
    json hub = mover("Hub", {{"Rotation", {{"Speed", 90}}}}, {{"children", json::array({{{"name", "Rim"}, {"position", {2, 0}}}})}});
    EnemyGame eg = game_with("H", hub);
    GameObject* o = eg.spawn("mv/H", {1, 1, 0});
    eg.g.seconds(1);
    EXPECT_NEAR(eg.g.world().rotation_z(*o), 90, 1e-3);
    Vec3 rim = eg.g.pos(eg.g.find("Rim"));
    EXPECT_NEAR(rim.x, 1, 1e-3);
    EXPECT_NEAR(rim.y, 3, 1e-3);
    EXPECT_EQ(eg.g.pos(o), (Vec3{1, 1, 0}));
}

// The local angle is read because the parent's scale bends the one seen in the world: stretched by
// 2 along x, a local 45 degrees points at about 27.
TEST(Rotation, TurnsItsOwnAngleEvenUnderAStretchedOrMirroredParent) {
    for (json scale : {json::array({2, 1}), json::array({-1, 1})}) {
        json frame = {{"name", "Frame"}, {"scale", scale},
                      {"children", json::array({mover("Spin", {{"Rotation", {{"Speed", 90}}}}, json::object())})}};
        EnemyGame eg = game_with("F", frame);
        eg.spawn("mv/F", {0, 0, 0});
        eg.g.seconds(0.5);
        EXPECT_NEAR(eg.g.find("Spin")->local_rotation_z(), 45, 0.01) << scale.dump();  // 30 steps of 1.5 degrees
    }
}

// ---- The real pickups on the real ship ------------------------------------------------

TEST(Pickups, EachRealPickupGivesTheShipWhatItsTagSays) {
    struct Case { const char* pickup; int gun; float life; int want_gun; float want_life; bool star, rocket, barrage; };
    // Gun rises by one up to 3, and a Gun pickup starts the barrage even at that cap. Life adds 25
    // up to 100, so 50 becomes 75 but 90 stops at 100.
    const Case cases[] = {
        {"Gun", 1, 100, 2, 100, false, false, true},
        {"Gun", 3, 100, 3, 100, false, false, true},
        {"Life", 1, 50, 1, 75, false, false, false},
        {"Life", 1, 90, 1, 100, false, false, false},
        {"Star", 1, 100, 1, 100, true, false, false},
        {"Rocket", 1, 100, 1, 100, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pickup << " at gun " << c.gun << " life " << c.life);
        Game g;
        g.start_level(1, 1);
        // The ship is not there as soon as the level starts, so the loop waits up to ten seconds
        // for it.
        for (int i = 0; i < 600 && !g.find("Player"); ++i) g.frames(1);
        GameObject* ship = g.find("Player");
        ASSERT_TRUE(ship);
        g.frames(1);
        g.manage().Gun = c.gun;
        g.manage().Life = c.life;
        // Counts are taken before the spawn and compared as differences, so flashes and pickups
        // made by the level itself do not matter.
        size_t flashes = g.count_named("PickupFlash");
        size_t dropped = g.count_named(c.pickup);  // the director may have dropped one up top
        TemplateRef t{g.engine().content().template_id(std::string("pickups/") + c.pickup)};
        ASSERT_TRUE(t);
        // The pickup is placed right on the ship, so the real colliders and callbacks do the
        // collecting, within the two frames below.
        spawn(t, g.pos(ship));
        g.frames(2);
        auto& p = *ship->get<game::Player>();
        EXPECT_EQ(g.manage().Gun, c.want_gun);
        EXPECT_EQ(g.manage().Life, c.want_life);
        EXPECT_EQ(p.Star, c.star);
        EXPECT_EQ(p.Rocket, c.rocket);
        EXPECT_EQ(p.barrage, c.barrage);
        EXPECT_EQ(g.count_named(c.pickup), dropped);
        EXPECT_EQ(g.count_named("PickupFlash"), flashes + 1);
    }
}
