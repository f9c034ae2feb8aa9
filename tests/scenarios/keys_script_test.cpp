// The real program driven by keys alone and by a pad alone through scripts, and the preferences
// file it keeps beside the stored settings.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <nlohmann/json.hpp>
#include "../support/program.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using ProgramDir = testing_support::ScriptedRun;

TEST(KeysScript, KeysAloneAndAPadAloneGoFromBootToALevelAndBackAndQuit) {
    // The same walk twice: focus PLAY and press it; in the level pause, walk the pause menu to
    // HOME and press it; on the main menu go back, which asks, and answer QUIT (the ring follows
    // into each new screen by itself once keys are in use).
    struct Case { const char* what; const char* down; const char* press; const char* pause; const char* back; };
    const Case cases[] = {
        {"keyboard", "key Down", "key Enter", "key Escape", "key Escape"},
        {"gamepad", "pad down", "pad a", "pad start", "pad b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string s;
        auto at = [&](double t, const char* line) { s += std::to_string(t) + " " + line + "\n"; };
        at(4.0, c.down);   // the ring shows on PLAY
        at(4.2, c.press);  // level 1
        at(7.0, c.pause);
        at(7.3, c.down);   // RESUME
        at(7.5, c.down);   // SETTINGS
        at(7.7, c.down);   // HOME
        at(7.9, c.press);
        at(9.0, c.back);   // "LEAVE NOVALINE?", the ring already on QUIT
        at(9.5, c.press);
        ProgramDir run;
        json r = run.play(s, 30);
        EXPECT_EQ(r["scene"], "Menu") << run.errors;
        EXPECT_LT(r["run_seconds"].get<double>(), 10.0) << "QUIT ended the run";
        EXPECT_GT(r["frames"].get<int>(), 9 * 60 - 5);
        EXPECT_EQ(run.errors.find("tap"), std::string::npos) << run.errors;
    }
}

TEST(KeysScript, PreferencesLiveBesideTheStoredSettingsAndABadFileIsSetAsideOnce) {
    ProgramDir run;
    run.play("4 tap Settings-button\n4.5 tap Music-volume\n4.6 tap Left-handed-toggle\n4.8 tap Close-settings-button\n", 5);
    json prefs = run.file("preferences.json");
    EXPECT_EQ(prefs["MusicVolume"], 75);
    EXPECT_EQ(prefs["LeftHanded"], 1);
    json stored = run.file("settings.json");
    EXPECT_FALSE(stored.contains("MusicVolume") || stored.contains("LeftHanded")) << stored.dump();

    std::ofstream(run.dir / "preferences.json") << "{ \"MusicVolume\": 75, oops";
    std::ofstream(run.dir / "settings.json") << json{{"Lock", 3}, {"Gem", 40}}.dump();
    json r = run.play("4 tap Settings-button\n", 4.5);
    EXPECT_EQ(r["lock"], 3) << "the stored progress is untouched";
    EXPECT_EQ(r["gem"], 40);
    size_t said = 0;
    std::istringstream lines(run.errors);
    for (std::string l; std::getline(lines, l);) said += l.find("preferences.json") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1u) << "said once: " << run.errors;
    bool aside = false;
    for (auto& e : fs::directory_iterator(run.dir)) aside = aside || e.path().filename().string().rfind("preferences.json.bad-", 0) == 0;
    EXPECT_TRUE(aside) << "the bad file is kept, not overwritten";
}

}  // namespace
