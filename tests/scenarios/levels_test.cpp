// Every real level starts and can be won: a box whose count never fills, a stage array that
// never ends or a wave enemy that never leaves would hang the level here. Played for real, the
// careful pilot wins them all and an unsteered ship loses all but the first.
#include <memory>
#include <gtest/gtest.h>
#include "../support/game_fixture.h"
#include "app/autopilot.h"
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
            if (e->destroyed() || g.pos(e).y > 6.5f) continue;
            for (size_t i = 0; i < e->behaviours.size(); ++i) e->behaviours[i]->on_trigger_begin(rocket);
        }
    }
    return out;
}

}  // namespace

TEST(Levels, EveryLevelStartsAndCanBeWon) {
    for (int level = 1; level <= 30; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Outcome o = clear_level(level);
        EXPECT_TRUE(o.won);
        // Four formations at least (a boss counts as one), so no level is over in a moment.
        EXPECT_GE(o.stages, 4);
    }
}

namespace {

/// Plays a real level to its end (or fifteen minutes) with the given pilot, or with no input.
std::string play_out(int level, int ship, const app::PilotProfile* profile) {
    Game g(real_content(), 1);
    g.start_level(level, ship);
    std::unique_ptr<app::Autopilot> pilot;
    if (profile) pilot = std::make_unique<app::Autopilot>(g.session(), *profile, 1);
    std::vector<InputEvent> ev;
    for (int frame = 0; frame < 60 * 900 && g.session().outcome() == "running"; ++frame) {
        ev.clear();
        if (pilot) pilot->steer(ev);
        g.session().step(1.0f / 60.0f, ev);
    }
    return g.session().outcome();
}

}  // namespace

// Every level is beatable by a careful player with the last ship, and from level 2 on none
// plays itself: a ship that is never steered is shot down.
TEST(Levels, TheExpertPilotWinsEveryLevelWithTheLastShipAndNoLevelAfterTheFirstIsWonWithNoInput) {
    app::PilotProfile expert;
    ASSERT_TRUE(app::find_pilot_profile("expert", expert));
    for (int level = 1; level <= 30; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        EXPECT_EQ(play_out(level, 5, &expert), "won");
        if (level >= 2) {
            EXPECT_EQ(play_out(level, 1, nullptr), "lost");
        }
    }
}
