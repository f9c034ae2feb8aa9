// The star spread: rise, burst on time or on an enemy, its five bullets, pause and sound.
#include <gtest/gtest.h>
#include "shot_game.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

const float kHeadings[5] = {50, 70, 90, 110, 130};

struct StarGame : ShotGame {
    explicit StarGame(int sound = 0) : ShotGame(files(sound)) {}
    static std::map<std::string, json> files(int sound) {
        auto f = shot_game_files(sound);
        json bullets = json::array();
        for (int i = 0; i < 5; ++i) {
            std::string name = "Shard" + std::to_string(i);
            // Neither side: the shards fly on through the stand-ins, so they can be counted.
            f["templates/shots/" + name + ".json"] = {{"name", name}, {"behaviours", {{"Movebullets", {{"Speed", 6}, {"Rotate", kHeadings[i]}}}}}};
            bullets.push_back("@shots/" + name);
        }
        f["templates/fx/Burst.json"] = {{"name", "Burst"}, {"behaviours", {{"Destroygameabjects", {{"Destroythis", 10}}}}}};
        f["templates/shots/Star.json"] = {{"name", "Star"}, {"tag", "Playerbullet1"}, {"layer", "shot"},
                                          {"collider", {{"circle", 0.25}}}, {"audio", {{"clip", "launch"}}},
                                          {"behaviours", {{"Starbullet", {{"Speed", 8}, {"Fire", "@fx/Burst"}, {"Bullet", bullets}}}}}};
        return f;
    }
    GameObject* launch(Vec3 at, Vec3 rot = {}) {
        GameObject* o = spawn(tmpl("shots/Star"), at, rot);
        ref.set(o);
        return o;
    }
    size_t shards() {
        size_t n = 0;
        for (int i = 0; i < 5; ++i) n += g.count_named("Shard" + std::to_string(i));
        return n;
    }
    ObjectRef ref;
};

}  // namespace

TEST(Starbullet, RisesAQuarterSecondThenBurstsIntoFiveBulletsOnTheirHeadings) {
    for (int sound : {0, 1}) {
        StarGame s(sound);
        s.launch({1, -2, 0}, {0, 0, 40});  // a turned spread still rises straight up
        s.g.frames(1);
        EXPECT_EQ(s.g.audio.plays_of("launch"), sound == 0 ? 1u : 0u);
        int frames = 1;
        Vec3 last{};
        while (s.ref.get() && frames < 60) {
            last = s.g.pos(s.ref.get());
            s.g.frames(1);
            ++frames;
        }
        EXPECT_NEAR(frames / 60.0, 0.25, 1.5 / 60) << "bursts a quarter second after its launch";
        EXPECT_NEAR(last.x, 1, 1e-5);
        EXPECT_NEAR(last.y, -2 + 8 * (frames - 1) / 60.0f, 1e-3) << "rose at its speed";
        EXPECT_EQ(s.g.count_named("Burst"), 1u);
        ASSERT_EQ(s.shards(), 5u);
        // Spawned in the burst frame, not moved yet: all at the point where the spread was.
        Vec3 at = last + Vec3{0, 8 / 60.0f, 0};
        for (int i = 0; i < 5; ++i) {
            Vec3 p = s.g.pos(s.g.find("Shard" + std::to_string(i)));
            EXPECT_NEAR(p.x, at.x, 1e-4) << i;
            EXPECT_NEAR(p.y, at.y, 1e-4) << i;
        }
        s.g.frames(1);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(rotation(*s.g.find("Shard" + std::to_string(i))).z, kHeadings[i], 1e-4) << "shard " << i;
        EXPECT_EQ(s.g.audio.plays_of("launch"), sound == 0 ? 1u : 0u) << "no sound at the burst";
    }
}

TEST(Starbullet, AnEnemyMakesItBurstAtOnceAndOnlyOnce) {
    // One enemy, or two touched in the same frame: still a single burst.
    for (int enemies : {1, 2}) {
        StarGame s;
        s.launch({0, 0, 0});
        s.g.seconds(0.1);
        Vec3 at = s.g.pos(s.ref.get());
        for (int i = 0; i < enemies; ++i) s.stand_in("Enemy", at + Vec3{0.2f * i, 0, 0});
        s.g.frames(1);
        EXPECT_FALSE(s.ref.get()) << enemies;
        EXPECT_EQ(s.g.count_named("Burst"), 1u) << enemies;
        EXPECT_EQ(s.shards(), 5u) << enemies;
        s.g.seconds(0.3);
        EXPECT_EQ(s.g.count_named("Burst"), 1u) << enemies << ": nothing more at 0.25 s";
        EXPECT_EQ(s.shards(), 5u) << enemies;
    }
}

TEST(Starbullet, TheTimerAndAnEnemyInTheSameFrameStillBurstOnce) {
    int burst_frame = 0;
    {
        StarGame s;
        s.launch({0, 0, 0});
        while (s.g.count_named("Burst") == 0 && burst_frame < 60) { s.g.frames(1); ++burst_frame; }
    }
    StarGame s;
    s.launch({0, 0, 0});
    s.g.frames(burst_frame - 1);
    ASSERT_TRUE(s.ref.get());
    s.stand_in("Enemy", s.g.pos(s.ref.get()));  // touched in the very frame the timer runs out
    s.g.frames(1);
    EXPECT_FALSE(s.ref.get());
    EXPECT_EQ(s.g.count_named("Burst"), 1u);
    EXPECT_EQ(s.shards(), 5u);
}

TEST(Starbullet, IgnoresEverythingButEnemies) {
    for (const char* tag : {"Player", "Star", "Playerbullet1", "Enemybullet1"}) {
        StarGame s;
        s.stand_in(tag, {0, 0.5f, 0});
        s.g.frames(1);
        s.launch({0, 0, 0});
        s.g.seconds(0.2);
        EXPECT_TRUE(s.ref.get()) << tag;
        EXPECT_EQ(s.g.count_named("Burst"), 0u) << tag;
        s.g.seconds(0.1);
        EXPECT_EQ(s.g.count_named("Burst"), 1u) << tag << ": on time as usual";
    }
}

TEST(Starbullet, HoldsStillAndWaitsWhilePaused) {
    StarGame s;
    s.launch({0, 0, 0});
    s.g.frames(1);
    float y = s.g.pos(s.ref.get()).y;
    s.g.engine().set_time_scale(0);
    s.g.seconds(2);
    ASSERT_TRUE(s.ref.get());
    EXPECT_EQ(s.g.pos(s.ref.get()).y, y);
    EXPECT_EQ(s.g.count_named("Burst"), 0u);
    s.g.engine().set_time_scale(1);
    s.g.seconds(0.2);
    EXPECT_TRUE(s.ref.get());
    s.g.seconds(0.1);
    EXPECT_FALSE(s.ref.get());
    EXPECT_EQ(s.g.count_named("Burst"), 1u);
}
