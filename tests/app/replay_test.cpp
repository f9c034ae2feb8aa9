#include "app/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include "../support/program.h"

using app::Replay;
using app::ReplayEntry;
using engine::InputEvent;
namespace fs = std::filesystem;

namespace {

/// A scratch folder for one test.
struct Folder {
    Folder() {
        static int n = 0;
        dir = fs::temp_directory_path() / ("novaline-replay-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

}  // namespace

TEST(ReplayFormat, WhatIsWrittenReadsBackBitForBit) {
    Folder f;
    app::ReplayStart start;
    start.seed = 18446744073709551615ull;
    start.direct = true;
    start.level = 30;
    start.ship = 0;
    start.content = "0123456789abcdef";
    start.stored = {{"Lock", 7}, {"Gem", 2147483647}};
    // Steps and positions that only survive with every digit written.
    const float odd_dt = 0.0167023446f, tiny_dt = 1e-7f;
    const InputEvent down{InputEvent::Kind::PointerDown, {270.123456f, 0.1f}};
    const InputEvent same{InputEvent::Kind::PointerMove, {270.123456f, 0.1f}};
    const InputEvent move{InputEvent::Kind::PointerMove, {-3.5f, 959.99994f}};
    const InputEvent lost{InputEvent::Kind::FocusLost};
    InputEvent key{InputEvent::Kind::KeyDown};
    key.key = engine::Key::Enter;
    key.alt = true;
    InputEvent pad{InputEvent::Kind::PadUp};
    pad.pad = engine::PadButton::Start;
    const InputEvent stick{InputEvent::Kind::PadStick, {0.25f, -1}};
    {
        app::ReplayWriter w;
        std::string error;
        ASSERT_TRUE(w.open(f.path("r.replay"), error)) << error;
        w.begin(start);
        const std::string taps[] = {"Level-button 12"};
        w.frame(0, odd_dt, {}, std::vector<InputEvent>{down});
        w.frame(1, odd_dt, taps, std::vector<InputEvent>{same, move});  // the move to where it is drops out
        w.frame(2, odd_dt, {}, {});                                     // nothing new: no line
        w.frame(3, tiny_dt, {}, std::vector<InputEvent>{lost});
        w.frame(4, tiny_dt, {}, std::vector<InputEvent>{key, pad, stick});
        w.end(9);
    }
    Replay r;
    std::string error;
    ASSERT_TRUE(app::load_replay(f.path("r.replay"), r, error)) << error;
    EXPECT_EQ(r.start.seed, start.seed);
    EXPECT_TRUE(r.start.direct);
    EXPECT_EQ(r.start.level, 30);
    EXPECT_EQ(r.start.content, start.content);
    EXPECT_EQ(r.start.stored, start.stored);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.frames, 9u);
    ASSERT_EQ(r.entries.size(), 9u);
    EXPECT_EQ(r.entries[0].kind, ReplayEntry::Kind::Step);
    EXPECT_EQ(r.entries[0].dt, odd_dt);
    EXPECT_EQ(r.entries[1].event.pos.x, down.pos.x);
    EXPECT_EQ(r.entries[1].event.pos.y, down.pos.y);
    EXPECT_EQ(r.entries[2].name, "Level-button 12");
    EXPECT_EQ(r.entries[3].event.kind, InputEvent::Kind::PointerMove);
    EXPECT_EQ(r.entries[3].event.pos.y, move.pos.y);
    EXPECT_EQ(r.entries[4].frame, 3u);
    EXPECT_EQ(r.entries[4].dt, tiny_dt);
    EXPECT_EQ(r.entries[5].event.kind, InputEvent::Kind::FocusLost);
    EXPECT_EQ(r.entries[6].event.key, engine::Key::Enter);
    EXPECT_TRUE(r.entries[6].event.alt);
    EXPECT_EQ(r.entries[7].event.pad, engine::PadButton::Start);
    EXPECT_EQ(r.entries[7].event.kind, InputEvent::Kind::PadUp);
    EXPECT_EQ(r.entries[8].event.pos.x, 0.25f);
}

TEST(ReplayFormat, TheScreenIsWrittenWhenItChanges) {
    Folder f;
    const engine::ScreenShape bare, tall{1168.61536f, 47.3f, 34}, taller{1200, 0, 0};
    {
        app::ReplayWriter w;
        std::string error;
        ASSERT_TRUE(w.open(f.path("r.replay"), error)) << error;
        w.begin({});
        w.screen(0, bare);  // the bare field is what a replay without screen lines means
        w.screen(1, tall);
        w.screen(2, tall);
        w.screen(5, taller);
        w.end(9);
    }
    Replay r;
    std::string error;
    ASSERT_TRUE(app::load_replay(f.path("r.replay"), r, error)) << error;
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].frame, 1u);
    EXPECT_TRUE(r.entries[0].screen == tall) << "read back bit for bit";
    EXPECT_EQ(r.entries[1].frame, 5u);
    EXPECT_TRUE(r.entries[1].screen == taller);
}

TEST(Replay, ARunOnATallScreenReplaysWithItsLayout) {
    // PLAY (canvas y 80, centred) is drawn 120 pixels lower on a 20:9 screen than on the bare
    // field; the same press finds it only on the screen it was recorded on.
    testing_support::Program p;
    const std::string head = "novaline-replay 1\nseed 1\nstart menu\n";
    const std::string press = "300 down 270 520\n301 up 270 520\n";
    p.write("tall.replay", head + "0 screen 1200 0 0\n" + press + "400 end\n");
    p.write("bare.replay", head + press + "400 end\n");
    EXPECT_EQ(p.run("--headless --replay " + p.arg("tall.replay") + " --report").report_json()["scene"], "Play");
    EXPECT_EQ(p.run("--headless --replay " + p.arg("bare.replay") + " --report").report_json()["scene"], "Menu");
}

TEST(ReplayFormat, FilesThatAreNotGoodReplaysAreRefusedWithTheirLine) {
    const std::string head = "novaline-replay 1\nseed 1\nstart menu\n";
    struct Case {
        std::string text, says;
    };
    const Case cases[] = {
        {"", "empty"},
        {"hello\n", "r:1: not a replay"},
        {"novaline-replay 2\n", "r:1: replay version 2"},
        {head + "4 tap A\n3 tap B\n", "r:5: frame 3 comes after"},
        {head + "0 jump\n", "r:4: unknown input"},
        {head + "0 down 1\n", "r:4: down needs x and y"},
        {head + "0 step nan\n", "r:4: step needs"},
        {head + "0 screen 500 0 0\n", "r:4: screen needs"},
        {head + "0 screen 1200 700 600\n", "r:4: screen needs"},
        {head + "0 step 0.1\nseed 4\n", "r:5: \"seed\" after the input"},
        {head + "5 end\n6 tap A\n", "r:5: input after the end"},
        {head + "5 tap A\n5 end\n", "input at frame 5 of a run that lasted 5"},
        {"novaline-replay 1\nstart level 31 ship 1\n", "r:2: start level wants"},
        {"novaline-replay 1\nstored Gem lots\n", "r:2: stored wants"},
        {"novaline-replay 1\nstored Player 9\n", "r:2: a stored \"Player\" of 9 is not one"},
        {"novaline-replay 1\nstored Lives 3\n", "r:2: a stored \"Lives\""},
        // Bad input is quoted, cut short and kept from sending escapes to the terminal.
        {head + "0 \x1b[2J" + std::string(100, 'x') + "\n", "unknown input \"\\x1b[2J" + std::string(36, 'x') + "\"..."},
    };
    for (const Case& c : cases) {
        Replay r;
        std::string error;
        EXPECT_FALSE(app::parse_replay(c.text, "r", r, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
    // A replay cut short by a crash has no end line and still plays.
    Replay cut;
    std::string error;
    EXPECT_TRUE(app::parse_replay(head + "0 step 0.5\n7 tap A\n", "r", cut, error)) << error;
    EXPECT_FALSE(cut.ended);
}

TEST(LastRunReplay, KeepsThePreviousRunAndNeverWritesThroughAPlantedLink) {
    Folder f;
    const std::string settings = f.path("settings.json");
    std::ofstream(f.path("victim")) << "keep me";
    fs::create_symlink(f.path("victim"), f.path("last-run.replay"));
    for (int run = 1; run <= 2; ++run) {
        app::ReplayWriter w;
        ASSERT_TRUE(app::open_last_run_replay(settings, w));
        app::ReplayStart s;
        s.seed = uint64_t(run);
        w.begin(s);
        w.end(1);
    }
    EXPECT_EQ(testing_support::slurp(f.dir / "victim"), "keep me");
    EXPECT_FALSE(fs::is_symlink(f.dir / "last-run.replay"));
    Replay last, before;
    std::string error;
    ASSERT_TRUE(app::load_replay(f.path("last-run.replay"), last, error)) << error;
    ASSERT_TRUE(app::load_replay(f.path("last-run.replay.1"), before, error)) << error;
    EXPECT_EQ(last.start.seed, 2u);
    EXPECT_EQ(before.start.seed, 1u);

    // The folder is made if need be, as the first save makes it; where it cannot be, no
    // replay and no fuss.
    app::ReplayWriter fresh, none;
    EXPECT_TRUE(app::open_last_run_replay(f.path("new/settings.json"), fresh));
    EXPECT_FALSE(app::open_last_run_replay(f.path("victim/settings.json"), none));
    EXPECT_FALSE(none.is_open());
}
