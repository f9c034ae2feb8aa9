// The drifting star layer: moves with game time and wraps a whole tile pair up.
#include <gtest/gtest.h>
#include "mini_game.h"

using namespace testing_support;
using nlohmann::json;

TEST(Backdrop, DriftsWithGameTimeAndWrapsAboveTheOtherCopy) {
    auto files = mini_game_files();
    files["scenes/Play.json"]["objects"].push_back({{"name", "Layer"}, {"position", json::array({0, -19, 9})},
                                                    {"behaviours", {{"Backdrop", {{"Speed", 6}, {"Span", 18}, {"Bottom", -1}}}}}});
    TempContent c(files);
    Game g(c.db());
    g.start_level(1, 1);
    g.frames(1);  // one step of 0.1 takes it past -19: it jumps up by two tiles
    EXPECT_NEAR(g.pos(g.find("Layer")).y, -19.1f + 36, 1e-4);
    g.engine().set_time_scale(0);
    g.frames(10);
    EXPECT_NEAR(g.pos(g.find("Layer")).y, -19.1f + 36, 1e-4) << "still while paused";
}
