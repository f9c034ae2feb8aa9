// Straight bullets: heading, field limits, flashes, sounds and which side consumes them.
#include <gtest/gtest.h>
#include "mini_game.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

struct BulletGame {
    explicit BulletGame(int sound = 0, bool with_ship = false) : content(files(sound)), g(content.db()) {
        if (with_ship) fly_in(g);
        else { g.start_level(1, 1); g.frames(1); }
    }
    static std::map<std::string, json> files(int sound) {
        auto f = mini_game_files({}, {{"Sound", sound}});
        f["templates/shots/Plain.json"] = {{"name", "Plain"}, {"tag", "Enemybullet1"}, {"layer", "enemy_shot"},
                                           {"collider", {{"box", json::array({0.4, 0.2})}}},
                                           {"behaviours", {{"Movebullets", {{"Speed", 10}, {"Rotate", 270}, {"Fire", "@fx/Flash"}}}}}};
        // No ship in the scene unless a test flies one in.
        f["scenes/Play.json"]["objects"][2]["position"] = json::array({0, -30, -5});
        return f;
    }
    GameObject* shoot(const char* name, Vec3 at) {
        return spawn(TemplateRef{g.engine().content().template_id(std::string("shots/") + name)}, at);
    }
    TempContent content;
    Game g;
};

}  // namespace

TEST(Movebullets, FliesAlongItsHeadingAtItsSpeed) {
    BulletGame b;
    GameObject* up = b.shoot("Main", {0, 0, 0});
    GameObject* down = b.shoot("Enemy1", {1, 0, 0});
    b.g.frames(30);  // 0.5 s: a spawned bullet starts and takes its first step in the next frame
    EXPECT_NEAR(b.g.pos(up).y, 5, 1e-3);
    EXPECT_NEAR(b.g.pos(up).x, 0, 1e-3);
    EXPECT_NEAR(b.g.pos(down).y, -5, 1e-3);
    EXPECT_NEAR(rotation(*up).z, 90, 1e-4) << "the heading replaces the spawn rotation";
}

TEST(Movebullets, LeavesTheFieldAtEachLimitWithAFlash) {
    // Each position is less than one step (10/60 of a unit) short of a limit, or on it.
    struct Case { const char* shot; Vec3 at; };
    const Case cases[] = {{"Main", {0, 7.5f - 0.15f, 0}},    {"Enemy1", {0, -11 + 0.15f, 0}},
                          {"Main", {5.5f, 0, 0}},            {"Main", {-5.5f, 0, 0}}};
    for (const Case& c : cases) {
        BulletGame b;
        GameObject* o = b.shoot(c.shot, c.at);
        ObjectRef ref;
        ref.set(o);
        b.g.frames(1);  // start (one flash), then the first step crosses or sits on the limit
        EXPECT_FALSE(ref.get()) << c.at.x << "," << c.at.y;
        EXPECT_EQ(b.g.count_named("Flash"), 2u) << "a flash at the spawn and one where it left";
    }
}

TEST(Movebullets, SoundsOnlyWhenSoundIsOnAndFlashesEitherWay) {
    for (int sound : {0, 1}) {
        BulletGame b(sound);
        b.shoot("Main", {0, 0, 0});
        b.g.frames(1);
        EXPECT_EQ(b.g.audio.plays_of("shot"), sound == 0 ? 1u : 0u);
        EXPECT_EQ(b.g.count_named("Flash"), 1u);
    }
}

TEST(Movebullets, IsConsumedOnlyByTheOpposingSide) {
    BulletGame b(0, true);
    GameObject* ship = b.g.find("Player");
    ASSERT_TRUE(ship);
    Vec3 at = b.g.pos(ship);
    ObjectRef own, enemy, neutral;
    own.set(b.shoot("Main", at));          // a player bullet passes through the player
    enemy.set(b.shoot("Enemy1", at));      // an enemy bullet hits the player
    neutral.set(b.shoot("Plain", at));     // neither flag: never consumed
    b.g.frames(1);  // start, first step and contact
    EXPECT_TRUE(own.get());
    EXPECT_FALSE(enemy.get());
    EXPECT_TRUE(neutral.get());
    EXPECT_EQ(b.g.audio.plays_of("hit"), 1u);
}

TEST(Movebullets, HoldsStillWhilePausedAndFliesOnAfter) {
    BulletGame b;
    GameObject* o = b.shoot("Main", {0, 0, 0});
    b.g.engine().set_time_scale(0);
    b.g.frames(30);
    EXPECT_NEAR(b.g.pos(o).y, 0, 1e-6);
    b.g.engine().set_time_scale(1);
    b.g.frames(6);
    EXPECT_NEAR(b.g.pos(o).y, 1, 1e-3);
}

TEST(Movebullets, WithoutAStateObjectItFliesAndIsConsumedSilently) {
    auto f = mini_game_files();
    json shot = f["templates/shots/Main.json"];
    json enemy = f["templates/probe/Enemy.json"];
    enemy["position"] = json::array({0, 0.1});
    f["scenes/Boot.json"] = {{"objects", json::array({shot, enemy})}};  // no "Manage" here
    TempContent c(f);
    Game g(c.db());
    g.boot();
    g.frames(2);
    EXPECT_FALSE(g.find("Main")) << "consumed by the enemy";
    EXPECT_EQ(g.audio.plays_of("shot"), 0u);
    EXPECT_EQ(g.audio.plays_of("hit"), 0u);
}
