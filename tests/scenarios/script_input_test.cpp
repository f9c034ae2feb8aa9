// Scripted input as a finger and the window give it: where a release lets go, and what the
// game does when the window loses focus.
#include <gtest/gtest.h>

#include <string>
#include "../support/program.h"

using testing_support::Program;

namespace {

/// Seconds a run spent paused: its frames ran on while game time stood still.
double paused_seconds(const nlohmann::json& report) {
    return report["run_seconds"].get<double>() - report["game_seconds"].get<double>();
}

/// Runs level 3 with `script` for `seconds`.
Program::Result play(Program& p, const std::string& script, double seconds) {
    p.write("script.txt", script);
    return p.run("--headless --level 3 --ship 1 --report --seconds " + std::to_string(seconds) + " --settings " +
                 p.arg("settings.json") + " --script " + p.arg("script.txt"));
}

}  // namespace

TEST(ScriptInput, AReleaseLetsGoWhereThePointerIsUnlessToldWhere) {
    // The pause button sits in the top right corner, at (508, 32) in screen pixels.
    struct Case {
        const char* release;
        bool clicks;
    };
    const Case cases[] = {
        {"release", true},
        {"release 508 32", true},
        {"release 300 500", false},  // dragged off the button before letting go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        Program p;
        auto r = play(p, std::string("1 press 508 32\n1.5 ") + c.release + "\n", 3);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NEAR(paused_seconds(r.report_json()), c.clicks ? 1.5 : 0.0, 0.05) << r.out;
    }
}

TEST(ScriptInput, LosingFocusPausesThePlayAndRegainingItLeavesThePauseMenuUp) {
    Program p;
    // Paused from 1 s; focus back at 2 s changes nothing; the pause menu's resume ends it at 3 s.
    auto r = play(p, "1 focus-lost\n2 focus-gained\n3 tap Resume-button\n", 4);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("tap"), std::string::npos) << r.err;  // the resume button was there to tap
    EXPECT_NEAR(paused_seconds(r.report_json()), 2.0, 0.05) << r.out;
}
