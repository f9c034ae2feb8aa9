#include "app/script.h"

#include <gtest/gtest.h>

using app::ScriptStep;
using Kind = ScriptStep::Kind;

TEST(Script, ReleaseTakesAPositionOrNoneAndFocusLinesStandAlone) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(app::parse_script("1 press 10 20\n2 release\n3 release 30.5 40\n4 focus-lost\n5 focus-gained # back\n", "s", steps, error))
        << error;
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[1].kind, Kind::Release);
    EXPECT_FALSE(steps[1].has_pos);  // lets go where the pointer is
    EXPECT_TRUE(steps[2].has_pos);
    EXPECT_EQ(steps[2].pos.x, 30.5f);
    EXPECT_EQ(steps[2].pos.y, 40.0f);
    EXPECT_EQ(steps[3].kind, Kind::FocusLost);
    EXPECT_EQ(steps[4].kind, Kind::FocusGained);
}

TEST(Script, MalformedLinesNameTheirLine) {
    const char* bad[] = {"1 release 10", "1 release 10 y", "1 release 1 2 3", "1 press 10", "1 move inf 3",
                         "1 focus-lost now", "1 focus-gained 3 4", "1 focus"};
    for (const char* line : bad) {
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(app::parse_script(std::string("0 tap A\n") + line + "\n", "s.txt", steps, error)) << line;
        EXPECT_EQ(error.rfind("s.txt:2: ", 0), 0u) << line << " -> " << error;
    }
}
