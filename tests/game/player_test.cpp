// The ship: fire control by gun level and power-up, steering, contacts, hit flash and death.
#include <gtest/gtest.h>
#include "game/player/player.h"
#include "mini_game.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

struct ShipGame {
    explicit ShipGame(json ship = json::object(), json manage = json::object())
        : content(mini_game_files(ship, manage)), g(content.db()) {
        ship_obj = fly_in(g);
    }
    game::Player& ship() { return *ship_obj->get<game::Player>(); }
    TempContent content;
    Game g;
    GameObject* ship_obj = nullptr;
};

std::vector<float> xs_of(Game& g, const char* name) {
    std::vector<float> xs;
    for (Handle h : g.world().order())
        if (GameObject* o = g.world().get(h); o && o->name_str() == name && !o->started()) xs.push_back(g.pos(o).x);
    return xs;
}

}  // namespace

TEST(Player, FirstVolleyComesWhenTheTimerFirstReachesShottime) {
    ShipGame s;
    ASSERT_TRUE(s.ship_obj);
    EXPECT_EQ(s.g.count_named("Main"), 0u);
    s.g.frames(13);
    EXPECT_EQ(s.g.count_named("Main"), 0u);
    s.g.frames(3);
    EXPECT_EQ(s.g.count_named("Main"), 1u);
}

TEST(Player, VolleysFollowTheGunLevel) {
    struct Case { int gun; std::vector<const char*> names; std::vector<float> xs; };
    const Case cases[] = {{1, {"Main"}, {0}}, {2, {"Main", "Main"}, {-0.3f, 0.3f}}, {3, {"Left", "Main", "Right"}, {-0.3f, 0, 0.3f}}, {7, {}, {}}};
    for (const Case& c : cases) {
        ShipGame s;
        s.g.manage().Gun = c.gun;
        float x0 = s.g.pos(s.ship_obj).x;
        // Run up to the frame that fires, then read the freshly spawned (not yet started) shots.
        for (int i = 0; i < 30 && s.ship().Timer < 0.25f - 1.0f / 60.0f - 1e-4f; ++i) s.g.frames(1);
        s.g.frames(1);
        std::vector<float> got;
        for (const char* n : {"Left", "Main", "Right"}) for (float x : xs_of(s.g, n)) got.push_back(x - x0);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got.size(), c.xs.size()) << "gun " << c.gun;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.xs[i], 1e-4) << "gun " << c.gun;
        EXPECT_NEAR(s.ship().Timer, 0, 1e-6) << "the interval restarts even when nothing fires";
    }
}

TEST(Player, BarrageFiresOnlyTheMainBulletAroundTheCentreMuzzleThenEnds) {
    ShipGame s;
    s.g.manage().Gun = 3;
    touch(s.g, "Gun", s.g.pos(s.ship_obj));
    s.g.frames(2);
    EXPECT_TRUE(s.ship().barrage);
    EXPECT_EQ(s.g.manage().Gun, 3) << "already at the top level";
    size_t left = 0, main = 0;
    float x0 = s.g.pos(s.ship_obj).x;
    for (int i = 0; i < 120; ++i) {
        s.g.frames(1);
        left += xs_of(s.g, "Left").size() + xs_of(s.g, "Right").size();
        for (float x : xs_of(s.g, "Main")) { ++main; EXPECT_LE(std::fabs(x - x0), 0.5f + 1e-4f); }
    }
    EXPECT_EQ(left, 0u);
    EXPECT_NEAR(double(main), 20.0, 2.0) << "one shot every 0.1 s";
    s.g.seconds(8.5);
    EXPECT_FALSE(s.ship().barrage) << "the mode lasts 10 seconds";
}

TEST(Player, TheFrameAPowerUpRunsOutStillFiresItsShotThenTheGunLevelTakesOver) {
    ShipGame s;
    s.g.manage().Gun = 2;
    s.ship().barrage = true;
    s.ship().ScoreTimer = 10 - 0.5f / 60;
    s.ship().Timer = 0.1f;
    float x0 = s.g.pos(s.ship_obj).x;
    s.g.frames(1);
    EXPECT_FALSE(s.ship().barrage);
    std::vector<float> shots = xs_of(s.g, "Main");
    ASSERT_EQ(shots.size(), 1u) << "the barrage's last shot, from the centre muzzle";
    EXPECT_LE(std::fabs(shots[0] - x0), 0.5f + 1e-4f);
    s.g.frames(15);
    EXPECT_EQ(xs_of(s.g, "Main").size(), 2u) << "then a gun-level 2 volley from the side muzzles";
}

TEST(Player, ContactsCostLifeByTagAndPickupsSwitchModes) {
    struct Case { const char* tag; float life_before, life_after; const char* mode; };
    const Case cases[] = {{"Enemy", 100, 90, ""},          // Damage1 + 5
                          {"Enemybullet1", 100, 95, ""},   // Damage1
                          {"Enemybullet2", 100, 90, ""},   // Damage2
                          {"Enemyrocket", 100, 90, ""},
                          {"Life", 90, 100, ""},           // +25 capped
                          {"Star", 100, 100, "star"},
                          {"Rocket", 100, 100, "rocket"},
                          {"Gun", 100, 100, "barrage"}};
    for (const Case& c : cases) {
        ShipGame s;
        s.g.manage().Life = c.life_before;
        touch(s.g, c.tag, s.g.pos(s.ship_obj));
        s.g.frames(2);
        EXPECT_FLOAT_EQ(s.g.manage().Life, c.life_after) << c.tag;
        EXPECT_FLOAT_EQ(s.g.find("Barlife")->slider->value, c.life_after / 100) << c.tag;
        std::string mode = s.ship().Star ? "star" : s.ship().Rocket ? "rocket" : s.ship().barrage ? "barrage" : "";
        EXPECT_EQ(mode, c.mode) << c.tag;
    }
}

TEST(Player, ASecondHitDuringTheFlashEndsWithTheFirstHitsTimer) {
    ShipGame s;
    Vec3 at = s.g.pos(s.ship_obj);
    touch(s.g, "Enemybullet1", at);
    s.g.frames(2);  // spawned, started, touched
    SpriteRenderer& spr = *s.ship_obj->sprite;
    EXPECT_EQ(spr.color.a, 10.0f);
    EXPECT_TRUE(s.ship().Collision);
    s.g.frames(3);
    touch(s.g, "Enemybullet1", at);
    s.g.frames(2);
    s.g.frames(1);  // 0.1 s after the first hit (6 frames)
    EXPECT_EQ(spr.color.a, 1.0f);
    EXPECT_FALSE(s.ship().Collision);
}

TEST(Player, TwoFatalHitsInOneFrameEachRunTheDeathSteps) {
    ShipGame s;
    s.g.manage().Life = 4;
    Vec3 at = s.g.pos(s.ship_obj);
    touch(s.g, "Enemybullet1", at);
    touch(s.g, "Enemybullet2", at);
    s.g.frames(2);
    EXPECT_EQ(s.g.count_named("Boom"), 2u);
    EXPECT_TRUE(s.g.manage().End);
    EXPECT_FALSE(s.g.find("Player"));
    EXPECT_FALSE(s.g.manage().Myplayer);
}

TEST(Player, ALaserDrainsFiveLifeASecondAndKillsOnce) {
    ShipGame s;
    s.g.manage().Life = 2;
    touch(s.g, "Enemylaser", s.g.pos(s.ship_obj));
    int frames = 0;
    while (s.g.find("Player") && frames < 120) { s.g.frames(1); ++frames; }
    EXPECT_FALSE(s.g.find("Player"));
    EXPECT_NEAR(frames / 60.0, 0.4, 0.05);
    EXPECT_EQ(s.g.count_named("Boom"), 1u);
    EXPECT_TRUE(s.g.manage().End);
}

TEST(Player, LeavingALaserClearsItsTintButNotARunningHitFlash) {
    ShipGame s;
    Vec3 at = s.g.pos(s.ship_obj);
    GameObject* laser = touch(s.g, "Enemylaser", at);
    s.g.frames(3);
    SpriteRenderer& spr = *s.ship_obj->sprite;
    EXPECT_EQ(spr.color.a, 10.0f) << "tinted while in the beam";
    EXPECT_FALSE(s.ship().Collision);
    touch(s.g, "Enemybullet1", at);
    s.g.frames(2);  // the hit flash is running
    translate(*laser, {0, 5, 0});
    s.g.frames(1);  // the laser contact ends during the flash
    EXPECT_EQ(spr.color.a, 10.0f) << "a running hit flash is not cut short";
    s.g.frames(6);
    EXPECT_EQ(spr.color.a, 1.0f) << "the flash ends on its own timer";
    GameObject* second = touch(s.g, "Enemylaser", at);
    s.g.frames(2);
    destroy(*second);
    s.g.frames(2);
    EXPECT_EQ(spr.color.a, 1.0f) << "a laser that goes away ends its tint too";
}

TEST(Player, FollowsTheDragTargetOneUnitAboveAndBanksBySide) {
    ShipGame s(json{{"Speed", 100}, {"Playersprite", json::array()}});
    Camera& cam = s.g.engine().camera();
    s.g.frames(1, {{InputEvent::Kind::PointerDown, cam.world_to_screen({0, -6})}});
    s.g.frames(1, {{InputEvent::Kind::PointerMove, cam.world_to_screen({2, -6})}});
    s.g.frames(1);
    Vec3 p = s.g.pos(s.ship_obj);
    EXPECT_NEAR(p.x, 2, 1e-3) << "Speed x dt >= 1 jumps onto the goal";
    EXPECT_NEAR(p.y, -5, 1e-3);
    EXPECT_FLOAT_EQ(p.z, -5);
    EXPECT_TRUE(s.g.manage().Move);
    s.g.frames(1, {{InputEvent::Kind::PointerUp, cam.world_to_screen({2, -6})}});
    s.g.frames(5);
    Vec3 q = s.g.pos(s.ship_obj);
    EXPECT_NEAR(q.x, 2, 1e-3) << "released: the target jumps home but the ship stays";
    EXPECT_FALSE(s.g.manage().Move);
    Vec3 rest = s.g.pos(s.g.find("Dragtarget"));
    EXPECT_NEAR(rest.x, 0, 1e-5);
    EXPECT_NEAR(rest.y, 0, 1e-5);
    EXPECT_TRUE(s.g.find("Dragtarget")->collider_enabled());
}

TEST(Player, SlowSteeringTrailsAndMirrorsTheBankedSpriteToTheLeft) {
    ShipGame s(json{{"Speed", 2}});
    Camera& cam = s.g.engine().camera();
    s.g.frames(1, {{InputEvent::Kind::PointerDown, cam.world_to_screen({-4, -6})}});
    s.g.frames(2);
    EXPECT_LT(s.g.pos(s.ship_obj).x, 0);
    EXPECT_GT(s.g.pos(s.ship_obj).x, -3) << "trailing more than 1 unit to the right of the target";
    EXPECT_EQ(s.ship_obj->local_scale().x, 1.0f);
    s.g.frames(1, {{InputEvent::Kind::PointerMove, cam.world_to_screen({4, -6})}});
    s.g.frames(1);
    EXPECT_EQ(s.ship_obj->local_scale().x, -1.0f) << "more than 1 unit left of the target: mirrored";
}

TEST(Player, WinningStopsFightingAndClimbs) {
    ShipGame s;
    s.g.manage().Endgame();
    float y0 = s.g.pos(s.ship_obj).y;
    size_t shots = s.g.count_named("Main");
    s.g.seconds(1);
    EXPECT_NEAR(s.g.pos(s.ship_obj).y - y0, 2.5f, 0.05f);
    EXPECT_LE(s.g.count_named("Main"), shots) << "no firing in fly-up";
}
