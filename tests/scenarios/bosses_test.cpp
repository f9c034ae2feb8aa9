// The real boss boxes in a real level: each boss leaves its box, fights from the top of the
// field with all of its attacks, and its death as the last stage wins the level.
#include <cmath>
#include <set>
#include <gtest/gtest.h>
#include "../support/game_fixture.h"
#include "game/bosses/giant1.h"
#include "game/bosses/giant2.h"
#include "game/bosses/giant3.h"
#include "game/player/player.h"
#include "game/state/managelevel.h"

using namespace testing_support;
using namespace engine;

namespace {

// Plays three boss boxes through a whole fight, each as the only stage of a level. The test swaps
// the director's boxes before its first step, watches which shot tags turn up while the ship's
// life is kept full, then feeds the boss rocket contacts until Once is set and runs on to the win
// menu. BossView gives that loop the same two values from three boss types: a live pointer to Once
// and a copy of Score.
struct BossView { int* Once; int Score; };

// Tries the types in turn and takes the third for granted, so the object must carry one of the
// three. The Once pointer leads into the boss and may be read only while the boss exists.
BossView view(GameObject* o) {
    if (auto* b = o->get<game::Giant1>()) return {&b->Once, b->Score};
    if (auto* b = o->get<game::Giant2>()) return {&b->Once, b->Score};
    auto* b = o->get<game::Giant3>();
    return {&b->Once, b->Score};
}

}  // namespace

TEST(Bosses, EachRealBossFightsFromTheTopWithAllItsAttacksAndItsDeathWinsTheLastStage) {
    struct Case { const char* box; const char* boss; float half_width; std::set<std::string> shots; };
    const Case cases[] = {
        {"bosses/Boss1Box", "Boss1", 1.8f, {"Enemybullet1", "Enemyrocket"}},
        {"bosses/Boss2Box", "Boss2", 1.75f, {"Enemybullet2", "Enemybullet1", "Enemylaser"}},
        {"bosses/Boss3Box", "Boss3", 1.95f, {"Enemybullet2", "Enemyrocket", "Enemylaser"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Game g;
        g.start_level(1, 1);
        // One frame at a time, to stop while the director exists but has not started; a longer
        // step could let it begin with its own boxes.
        for (int i = 0; i < 600 && !g.find("Managelevel"); ++i) g.frames(1);
        GameObject* director = g.find("Managelevel");
        ASSERT_TRUE(director);
        // Make the boss box the level's only stage, spawned by the director as it would be.
        ASSERT_FALSE(director->started()) << "the director is spawned in a frame's update and starts in the next";
        game::Managelevel& d = *director->get<game::Managelevel>();
        TemplateRef box{g.engine().content().template_id(c.box)};
        ASSERT_TRUE(box);
        d.Enemybox = {box, TemplateRef{}};
        g.frames(1);
        ASSERT_EQ(g.count_named(c.boss), 1u);
        ASSERT_TRUE(g.find("Box"));
        EXPECT_NEAR(g.pos(g.find("Box")).y, 11, 0.1) << "spawned at the top like any box";

        GameObject* boss = g.find(c.boss);
        ASSERT_TRUE(boss);
        EXPECT_TRUE(boss->parent().null());
        // The boss theme takes over from the level music while the boss fights.
        GameObject* level_music = g.find("Levelaudio");
        ASSERT_TRUE(level_music && level_music->audio);
        // Searches the recorded calls from the newest back and skips pitch changes, so a stop
        // followed by a pitch change still reads as a stop. Pitch doubles as the answer for no
        // call found.
        auto last_call = [&](uint64_t source) {
            for (auto it = g.audio.calls.rbegin(); it != g.audio.calls.rend(); ++it)
                if (it->source == source && it->kind != RecordingAudio::Call::Pitch) return it->kind;
            return RecordingAudio::Call::Pitch;
        };
        EXPECT_EQ(g.audio.plays_of("music_boss"), 1u);
        EXPECT_EQ(last_call(level_music->audio->key), RecordingAudio::Call::Stop);
        // Counted during the fight, so that exactly one more start can be expected after it.
        size_t level_plays = g.audio.plays_of("music_level_a");
        EXPECT_LE(g.pos(boss).y, 7.5f) << "it fights from its first frame";
        EXPECT_GE(g.pos(boss).y, 4.5f) << "from the top of the field";

        std::set<std::string> seen;
        for (int i = 0; i < 60 * 30 && seen.size() < c.shots.size(); ++i) {
            // Refilled before every frame so that the ship lasts until each attack has been seen,
            // for up to 30 seconds.
            g.manage().Life = 100;
            g.frames(1);
            for (const std::string& tag : c.shots)
                if (g.count_tagged(tag) > 0) seen.insert(tag);
            ASSERT_TRUE(g.find(c.boss)) << "the unaided ship should not win this fast";
            // The limit applies to the boss's edge, not its centre: with a half width of 1.8,
            // Boss1's centre must stay within 3.26 of the middle.
            EXPECT_LT(std::abs(g.pos(boss).x) + c.half_width, 5.06f) << "the sway keeps the boss on screen";
        }
        EXPECT_EQ(seen, c.shots);

        // Finish it with rockets.
        GameObject& rocket = g.world().create(intern("Testrocket"));
        rocket.tag = intern("Playerrocket");
        BossView v = view(boss);
        int before = g.manage().Score;
        // The contacts are delivered by direct calls with no frame in between, so one rocket
        // object can serve for all of them, and Once is read before the boss is removed.
        for (int i = 0; i < 1000 && *v.Once == 0; ++i)
            for (Behaviour* b : boss->behaviours) b->on_trigger_begin(rocket);
        EXPECT_EQ(*v.Once, 1);
        g.manage().Life = 100;
        g.seconds(0.7);
        EXPECT_FALSE(g.find(c.boss));
        // The boss is gone by now; this works because view() copied the score.
        EXPECT_EQ(g.manage().Score - before, v.Score) << "paid once, at the end of its chain";
        EXPECT_FALSE(g.find("Box"));
        EXPECT_FALSE(g.find("Managelevel"));
        EXPECT_FALSE(g.find("Bossmusic")) << "the theme ends with the boss";
        EXPECT_EQ(g.audio.plays_of("music_level_a"), level_plays + 1) << "and hands back to the level music";
        EXPECT_EQ(last_call(level_music->audio->key), RecordingAudio::Call::Play);
        ASSERT_TRUE(g.find("Player"));
        EXPECT_TRUE(g.find("Player")->get<game::Player>()->Moveup);
        g.seconds(3);
        EXPECT_TRUE(g.find("Winmenu"));
    }
}
