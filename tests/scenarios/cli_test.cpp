// The program as tools and players start it: command lines good and bad, broken content,
// and stored settings it cannot use.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <nlohmann/json.hpp>
#include "../support/program.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using testing_support::slurp;
using Scratch = testing_support::Program;
using Result = Scratch::Result;

}  // namespace

// Runs the program with whole command lines and judges it from outside, by exit code, error text
// and JSON report. A bad command line is expected to give code 2 and a failed content check code
// 1, while unusable stored settings still give 0, with a default in place of the bad value. Files
// that a test writes go into the Scratch object's folder, and their paths are passed in quotes.
TEST(CommandLine, ADirectLevelStartReportsTheShipInPlay) {
    Scratch s;
    Result r = s.run("--headless --level 1 --ship 3 --seconds 5 --report --settings '" + s.path("settings.json") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    json j = r.report_json();
    EXPECT_EQ(j["scene"], "Play");
    EXPECT_EQ(j["player"], 3);
    EXPECT_EQ(j["life"], 100.0);
    EXPECT_GE(j["score"].get<int>(), 0);
    EXPECT_EQ(j["outcome"], "running");
    EXPECT_TRUE(j["ship"].is_array()) << r.out;
}

TEST(CommandLine, BadCommandLinesGetTheUsageAndANonZeroExit) {
    Scratch s;
    const std::string folder = "'" + s.dir.string() + "'";
    // Values out of range or of the wrong kind, an unknown option, missing or empty values, and
    // options that do not go together. Each line gets its own run, so one refusal cannot hide
    // another that fails to come.
    for (std::string args : {"--level 0", "--level 31", "--ship 6", "--ship two", "--seconds -1", "--frobnicate", "--level",
                             "--seed x", "--settings '' --seconds 0", "--record ''", "--replay r --level 3", "--replay r --seed 2",
                             "--replay r --autopilot", "--replay r --record s", "--autopilot --pilot ace", "--pilot human"}) {
        Result r = s.run(std::string("--headless ") + args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
    // A folder for a script reads as no input at all; say so instead.
    Result folder_script = s.run("--headless --seconds 0 --script " + folder);
    EXPECT_EQ(folder_script.code, 2);
    EXPECT_NE(folder_script.err.find("is a folder"), std::string::npos) << folder_script.err;
    Result missing_replay = s.run("--headless --replay '" + s.path("nope.replay") + "'");
    EXPECT_EQ(missing_replay.code, 2);
    EXPECT_NE(missing_replay.err.find("nope.replay"), std::string::npos) << missing_replay.err;
    Result missing_script = s.run("--headless --script '" + s.path("nope.txt") + "'");
    EXPECT_NE(missing_script.code, 0);
    EXPECT_NE(missing_script.err.find("nope.txt"), std::string::npos);
    // The first line is well formed and the second has an unknown verb, so the expected bad.txt:2
    // shows that lines are counted from 1 and that the good one passed.
    std::ofstream(s.path("bad.txt")) << "1 tap Playbutton\n2 jump 3 4\n";
    Result bad_script = s.run("--headless --script '" + s.path("bad.txt") + "'");
    EXPECT_NE(bad_script.code, 0);
    EXPECT_NE(bad_script.err.find("bad.txt:2"), std::string::npos) << bad_script.err;
}

TEST(CommandLine, BrokenContentNamesFileAndPointerAtCheckAndAtStartUp) {
    Scratch s;
    // The damage is done to a copy, which leaves the real content whole for the last check of this
    // test.
    fs::copy(NOVALINE_CONTENT_DIR, s.dir / "content", fs::copy_options::recursive);
    fs::path ship = s.dir / "content/templates/player/Ship1.json";
    json j = json::parse(slurp(ship));
    j["behaviours"]["Player"]["Shottime"] = "quick";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it.
    std::ofstream(ship) << j.dump();
    std::string content = "'" + (s.dir / "content").string() + "'";
    Result check = s.run("--check-content " + content);
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.err.find("Ship1.json: /behaviours/Player/Shottime: expected a number"), std::string::npos) << check.err;
    // The same fault has to stop an ordinary start as well, not just the explicit check.
    Result start = s.run("--headless --seconds 1 --content " + content);
    EXPECT_NE(start.code, 0);
    EXPECT_NE(start.err.find("/behaviours/Player/Shottime"), std::string::npos) << start.err;
    EXPECT_EQ(s.run("--check-content").code, 0) << "the real content is clean";
}

TEST(CommandLine, UnusableStoredSettingsAreSetAsideAndSaidOnce) {
    Scratch s;
    // Only Player is out of range; Lock and Gem are usable and must survive, which shows that one
    // bad value does not throw away the player's progress.
    std::ofstream(s.path("settings.json")) << R"({"Player": 9, "Lock": 4, "Gem": 30})";
    Result r = s.run("--headless --seconds 1 --report --settings '" + s.path("settings.json") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    json j = r.report_json();
    EXPECT_EQ(j["player"], 1) << "the default ship in place of 9";
    EXPECT_EQ(j["lock"], 4);
    EXPECT_EQ(j["gem"], 30);
    size_t said = 0;
    // Each search resumes one character past the last hit, so every mention is counted, and none
    // at all leaves 0.
    for (size_t p = r.err.find("settings file"); p != std::string::npos; p = r.err.find("settings file", p + 1)) ++said;
    EXPECT_EQ(said, 1u) << r.err;
    bool aside = false;
    // A find result of 0 means that the name begins with this prefix; what follows it is left
    // open. One match among the entries is enough.
    for (auto& e : fs::directory_iterator(s.dir)) aside |= e.path().filename().string().find("settings.json.bad-") == 0;
    EXPECT_TRUE(aside);
}
