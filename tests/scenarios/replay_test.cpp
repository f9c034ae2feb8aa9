// Replays through the real program: what a recorded run reports, its replay reports byte for
// byte, whatever the run was driven by.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "../support/program.h"

using testing_support::Program;
using testing_support::slurp;
namespace fs = std::filesystem;

namespace {
/// The report without the figures that measure the machine (start-up time, memory).
std::string game_report(const Program::Result& r) {
    nlohmann::json j = r.report_json();
    if (j.is_object()) { j.erase("first_frame_ms"); j.erase("peak_rss_mb"); }
    return j.dump();
}
}  // namespace

TEST(Replay, RecordedRunsReplayToTheSameReport) {
    struct Case {
        const char* what;
        std::string env, args, script, stored, outcome;
        std::string preferences = "";
    };
    const Case cases[] = {
        {"a won level 1, flown by the autopilot", "", "--headless --level 1 --ship 3 --seed 7 --autopilot --seconds 600", "", "", "won"},
        // Stored progress the replay must bring along (it shows in lock, gem and player), and a
        // drag, a focus loss and a tap to play back.
        {"a lost level 30, dragged into the enemies", "", "--headless --level 30 --seconds 600",
         "3 press 270 800\n4 move 100 600\n6 move 400 300\n8 focus-lost\n9 tap Resume-button\n10 move 270 200\n12 release\n",
         R"({"Lock": 30, "Gem": 40, "UnlockPlayer2": 1, "Player": 2})", "lost"},
        // Keys and a pad: held steering, the stick, pausing and resuming.
        {"a level flown by keys and a pad", "", "--headless --level 2 --seed 5 --seconds 14",
         "3 key Left down\n4.5 key Left up\n5 pad stick 0.8 -0.5\n6 pad stick 0 0\n7 key P\n8 key Escape\n9 pad start\n"
         "10 pad b\n11 key Alt+Enter\n",
         "", "running"},
        // Relative steering changes where a drag takes the ship: the replay brings the option.
        {"a drag with relative steering", "", "--headless --level 2 --seconds 8",
         "3 press 270 200\n4 move 100 150\n6 move 400 100\n7 release\n", "", "running", R"({"RelativeSteering": 1})"},
        // A window steps by the clock, a different step every frame.
        {"a window run", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ", "--level 2 --seed 3 --autopilot --seconds 3", "", "",
         "running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        if (!c.stored.empty()) p.write("settings.json", c.stored);
        if (!c.preferences.empty()) p.write("preferences.json", c.preferences);
        std::string args = c.args + " --report --settings " + p.arg("settings.json") + " --record " + p.arg("run.replay");
        if (!c.script.empty()) {
            p.write("script.txt", c.script);
            args += " --script " + p.arg("script.txt");
        }
        auto recorded = p.run(args, c.env);
        ASSERT_EQ(recorded.code, 0) << recorded.err;
        ASSERT_EQ(recorded.report_json()["outcome"], c.outcome) << recorded.out;
        const std::string settings_after = slurp(p.dir / "settings.json");
        // The game kept the same replay beside its settings.
        EXPECT_EQ(slurp(p.dir / "last-run.replay"), slurp(p.dir / "run.replay"));

        auto replayed = p.run("--headless --report --replay " + p.arg("run.replay"));
        ASSERT_EQ(replayed.code, 0) << replayed.err;
        EXPECT_EQ(game_report(replayed), game_report(recorded));
        EXPECT_EQ(replayed.err, "");
        // A replay never touches the stored progress, nor the last run's replay.
        EXPECT_EQ(slurp(p.dir / "settings.json"), settings_after);
        EXPECT_FALSE(fs::exists(p.dir / "last-run.replay.1"));
    }
}
