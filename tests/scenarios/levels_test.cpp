// Every real level starts and can be won: a box whose count never fills, a stage array that
// never ends or a wave enemy that never leaves would hang the level here.
#include <gtest/gtest.h>
#include "../support/game_fixture.h"
#include "game/enemies/enemy.h"
#include "game/state/managelevel.h"

using namespace testing_support;
using namespace engine;

namespace {

struct Outcome {
    bool won = false;
    int stages = 0;
    double seconds = 0;
};

// Plays a level with an untouchable ship that destroys every enemy once it is in the field
// (three rockets' worth a frame), until the win menu shows or the time runs out.
Outcome clear_level(int level) {
    Outcome out;
    Game g;
    g.start_level(level, 1);
    GameObject& rocket = g.world().create(intern("Testrocket"));
    rocket.tag = intern("Playerrocket");
    std::vector<GameObject*> enemies;
    for (int frame = 0; frame < 60 * 600; ++frame) {
        g.manage().Life = 100;
        g.frames(1);
        if (GameObject* d = g.find("Managelevel")) out.stages = std::max(out.stages, d->get<game::Managelevel>()->Level + 1);
        if (g.find("Winmenu")) {
            out.won = true;
            out.seconds = frame / 60.0;
            return out;
        }
        enemies.clear();
        g.world().find_all_with_tag(intern("Enemy"), enemies);
        // Every kind of enemy (gunners, flyers, raiders, bosses) hears the rocket by its tag.
        for (GameObject* e : enemies) {
            if (e->destroyed || g.pos(e).y > 6.5f) continue;
            for (size_t i = 0; i < e->behaviours.size(); ++i) e->behaviours[i]->on_trigger_begin(rocket);
        }
    }
    return out;
}

}  // namespace

TEST(Levels, EveryLevelStartsAndCanBeWon) {
    int last_stages = 0;
    for (int level = 1; level <= 30; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Outcome o = clear_level(level);
        EXPECT_TRUE(o.won);
        EXPECT_GE(o.stages, 2);
        // The first five build up one stage at a time.
        if (level <= 5) {
            EXPECT_GT(o.stages, last_stages);
        }
        last_stages = o.stages;
    }
}
