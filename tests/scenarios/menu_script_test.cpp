// The menus driven the way a player drives them: scripted taps through the real program,
// with progress kept in a settings file between runs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <nlohmann/json.hpp>
#include "app/session.h"
#include "../support/program.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using testing_support::slurp;

/// A scripted run whose stored settings a test can set beforehand and read afterwards.
struct ProgramRun : testing_support::ScriptedRun {
    void store(const json& values) const { write("settings.json", values.dump()); }
    json stored() const { return file("settings.json"); }
};

/// The price on a ship button of the real menu.
int price_of(int ship) {
    json menu = json::parse(slurp(fs::path(app::default_content_dir()) / "scenes/Menu.json"));
    std::function<int(const json&)> walk = [&](const json& o) -> int {
        if (o.value("name", "") == "Ship-button-" + std::to_string(ship)) return o["behaviours"]["Buttons"].value("Gem", 0);
        for (const json& c : o.value("children", json::array())) if (int p = walk(c)) return p;
        return 0;
    };
    for (const json& o : menu["objects"]) if (int p = walk(o)) return p;
    return 0;
}

}  // namespace

TEST(MenuScript, ABoughtShipIsFlownAndItsChoiceIsStoredOnlyOnceItIsPickedAgain) {
    const int price = price_of(2);
    ASSERT_GT(price, 0);
    ProgramRun run;
    run.store({{"Gem", price}});
    // The menu is up once the 3.5 s boot screen is over.
    json r = run.play("4 tap Select-player-button\n4.2 tap Ship-button-2\n4.4 tap Exit-players-button\n4.6 tap Playbutton\n", 5);
    EXPECT_EQ(r["scene"], "Play");
    EXPECT_EQ(r["player"], 2);
    EXPECT_EQ(r["gem"], 0);
    EXPECT_EQ(run.errors.find("tap"), std::string::npos) << run.errors;
    json s = run.stored();
    EXPECT_EQ(s.value("UnlockPlayer2", -1), 1);
    EXPECT_EQ(s.value("Gem", -1), 0);
    EXPECT_FALSE(s.contains("Player")) << s.dump();

    // Next run: ship 2 is bought, so its button now simply chooses it, and that is stored.
    r = run.play("4 tap Select-player-button\n4.2 tap Ship-button-2\n", 4.5);
    EXPECT_EQ(r["player"], 2);
    EXPECT_EQ(run.stored().value("Player", -1), 2);
    EXPECT_EQ(run.stored().value("Gem", -1), 0);
}

TEST(MenuScript, ALockedLevelIgnoresTheTapAndAnUnlockedOneStarts) {
    ProgramRun run;
    run.store({{"Lock", 5}});
    // Had level 6 started, the tap on level 5 would find no button and the report say 6.
    json r = run.play("4 tap Levels-button\n4.2 tap Level-button-6\n4.4 tap Level-button-5\n", 4.6);
    EXPECT_EQ(r["scene"], "Play");
    EXPECT_EQ(r["level"], 5);
    EXPECT_EQ(run.errors.find("tap"), std::string::npos) << run.errors;
}

TEST(MenuScript, PauseFreezesGameTimeUntilResumedAndHomeReturnsToTheMenuRunning) {
    ProgramRun run;
    json r = run.play("1 tap Pause-button\n2 tap Resume-button\n3 tap Pause-button\n4 tap Home-button\n", 4.5, "--level 3 --ship 1");
    EXPECT_EQ(r["scene"], "Menu");
    EXPECT_EQ(run.errors.find("tap"), std::string::npos) << run.errors;
    // Two seconds spent paused; home set the time running again.
    EXPECT_NEAR(r["run_seconds"].get<double>() - r["game_seconds"].get<double>(), 2.0, 0.05);
}
