#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using engine::Random;

// A seed must give the same numbers whatever standard library the game was built with, so the
// first values of one seed are pinned here. A build whose mapping from the generator drifted
// (a library distribution slipped back in, an off-by-one at the ends) fails on the first value.
TEST(Random, ASeedGivesTheSameSequenceOnEveryBuild) {
    Random r(5);
    std::vector<int> rolls;
    for (int i = 0; i < 8; ++i) rolls.push_back(r.range(0, 100));
    EXPECT_EQ(rolls, (std::vector<int>{67, 3, 22, 68, 9, 9, 13, 69}));

    // The widest range spans 2^32 values and must neither overflow nor lose the sign.
    std::vector<int> wide;
    for (int i = 0; i < 4; ++i) wide.push_back(r.range(INT_MIN, INT_MAX));
    EXPECT_EQ(wide, (std::vector<int>{1262612171, -1204492596, -1924287594, 307859914}));

    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) xs.push_back(r.range(-4.0f, 4.0f));
    EXPECT_EQ(xs, (std::vector<float>{-1.82203972f, -2.18570733f, -2.13792777f, 3.92689991f}));
}

TEST(Random, EmptyAndSingleRangesGiveTheirStart) {
    Random r(3);
    EXPECT_EQ(r.range(4, 4), 4);
    EXPECT_EQ(r.range(9, 2), 9);
    EXPECT_EQ(r.range(1.5f, 1.5f), 1.5f);
}
