// Each block of ten levels has its own sky and music: the fly-in starts the block's track,
// and nothing else of the scene changes with the level.
#include <gtest/gtest.h>
#include "../support/game_fixture.h"

using namespace testing_support;
using namespace engine;

TEST(Scenery, EachBlockOfTenLevelsHasItsOwnSkyAndMusic) {
    struct Case { int level; const char* sky; const char* music; };
    const Case cases[] = {
        {1, "background", "music_level_a"}, {10, "background", "music_level_a"},
        {11, "background_b", "music_level_b"}, {20, "background_b", "music_level_b"},
        {21, "background_c", "music_level_c"}, {30, "background_c", "music_level_c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        Game g;
        g.start_level(c.level, 1);
        g.frames(2);
        ASSERT_EQ(g.count_named("Background"), 1u);
        ASSERT_EQ(g.count_named("Levelaudio"), 1u);
        EXPECT_EQ(g.find("Background")->sprite->sprite, g.engine().content().art.find(c.sky));
        EXPECT_EQ(g.audio.plays_of(c.music), 1u) << "started once, by the fly-in";
        for (const char* other : {"music_level_a", "music_level_b", "music_level_c", "music_boss"}) {
            if (std::string(other) != c.music) {
                EXPECT_EQ(g.audio.plays_of(other), 0u) << other;
            }
        }
    }
}
