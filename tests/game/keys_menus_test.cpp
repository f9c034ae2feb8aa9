// The menus and a level driven by keys and a pad on the real content: back and pause, the
// focus ring, and steering with held directions.
#include <gtest/gtest.h>
#include "game/state/manage.h"
#include "../support/game_fixture.h"

using namespace testing_support;
using namespace engine;

namespace {

InputEvent key(Key k, bool down = true) {
    InputEvent e{down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
    e.key = k;
    return e;
}

/// Presses and lets go of a key in one frame, then lets the next frame start what it opened.
void press(Game& g, Key k) {
    g.frames(1, {key(k), key(k, false)});
    g.frames(1);
}

void pad_press(Game& g, PadButton b) {
    InputEvent down{InputEvent::Kind::PadDown}, up{InputEvent::Kind::PadUp};
    down.pad = up.pad = b;
    g.frames(1, {down, up});
    g.frames(1);
}

std::string focused(Game& g) {
    GameObject* f = g.engine().focused();
    return f && g.engine().focus_visible() ? f->name_str() : "";
}

TEST(Keys, BackClosesPanelsAndAsksBeforeQuittingFromTheMainMenu) {
    Game g;
    g.to_menu();
    for (const char* panel_button : {"Select-player-button", "Levels-button", "Settings-button"}) {
        SCOPED_TRACE(panel_button);
        g.tap(panel_button);
        g.frames(1);
        EXPECT_FALSE(g.find("Playbutton")) << "the panel is open";
        press(g, Key::Escape);
        EXPECT_TRUE(g.find("Playbutton")) << "back closed it";
        EXPECT_FALSE(g.find("Quit-panel"));
    }
    press(g, Key::Back);
    ASSERT_TRUE(g.find("Quit-panel")) << "back on the main menu asks first";
    EXPECT_FALSE(g.engine().quit_requested());
    press(g, Key::Escape);
    EXPECT_FALSE(g.find("Quit-panel")) << "and back again stays";
    EXPECT_TRUE(g.find("Playbutton"));
    press(g, Key::Escape);
    g.tap("Quit-yes-button");
    EXPECT_TRUE(g.engine().quit_requested());
}

TEST(Keys, EscapeAndPPauseAndResumeAndBackLeavesThePauseMenusSettingsFirst) {
    Game g;
    g.start_level(3, 1);
    g.seconds(2);
    for (Key k : {Key::Escape, Key::P}) {
        press(g, k);
        ASSERT_TRUE(g.find("Pausemenu"));
        EXPECT_EQ(g.engine().time_scale(), 0.0f);
        press(g, k);
        EXPECT_FALSE(g.find("Pausemenu"));
        EXPECT_EQ(g.engine().time_scale(), 1.0f);
    }
    press(g, Key::Escape);
    g.tap("Settings-button");
    g.frames(1);
    ASSERT_TRUE(g.find("Settings-panel"));
    EXPECT_FALSE(g.find("Resume-button")) << "nothing under the panel can be pressed or focused";
    press(g, Key::P);
    EXPECT_TRUE(g.find("Settings-panel")) << "P does not resume from under the settings";
    press(g, Key::Escape);
    EXPECT_FALSE(g.find("Settings-panel"));
    ASSERT_TRUE(g.find("Resume-button"));
    EXPECT_EQ(g.engine().time_scale(), 0.0f) << "still paused";
}

TEST(Keys, TheFocusRingWalksTheMenuInPanelOrderAndByDirection) {
    Game g;
    g.to_menu();
    EXPECT_EQ(focused(g), "") << "no ring until a key is used";
    press(g, Key::Down);
    EXPECT_EQ(focused(g), "Playbutton") << "the first key shows the ring on the first button";
    press(g, Key::Down);
    EXPECT_EQ(focused(g), "Select-player-button");
    press(g, Key::Up);
    EXPECT_EQ(focused(g), "Playbutton");
    press(g, Key::Tab);
    EXPECT_EQ(focused(g), "Store-button") << "Tab follows the content's order";
    g.frames(1, {{InputEvent::Kind::PointerDown, {5, 5}}, {InputEvent::Kind::PointerUp, {5, 5}}});
    EXPECT_EQ(focused(g), "") << "a touch hides the ring";
    press(g, Key::Down);
    press(g, Key::Down);
    press(g, Key::Enter);
    ASSERT_TRUE(g.find("Players-panel")) << "confirm pressed the focused SHIPS button";
    EXPECT_EQ(focused(g), "Ship-button-1") << "the ring moves into the panel by itself";
    press(g, Key::Right);
    EXPECT_EQ(focused(g), "Ship-button-2");
    press(g, Key::Down);
    EXPECT_EQ(focused(g), "Ship-button-4") << "down goes to the nearest tile below, not the next in the list";
    press(g, Key::Escape);
    EXPECT_EQ(focused(g), "Select-player-button") << "and back to the button that opened the panel";
}

TEST(Keys, HeldDirectionsSteerTheShipAndDoNotWalkTheFocusRing) {
    Game g;
    g.start_level(2, 1);
    for (int i = 0; i < 600 && !g.find("Player"); ++i) g.frames(1);
    g.frames(1);
    GameObject* ship = g.find("Player");
    ASSERT_TRUE(ship);
    Vec3 start = g.pos(ship);
    g.frames(1, {key(Key::Left)});
    g.seconds(0.5);
    EXPECT_TRUE(g.manage().Move);
    EXPECT_LT(g.pos(ship).x, start.x - 2.0f) << "about a finger's speed";
    EXPECT_EQ(focused(g), "") << "the pause button did not take the arrow";
    g.frames(1, {key(Key::Left, false)});
    g.frames(1);
    EXPECT_FALSE(g.manage().Move) << "let go: the ship stays where it is";
    float x = g.pos(ship).x;
    g.seconds(0.3);
    EXPECT_NEAR(g.pos(ship).x, x, 0.3f);
    // Paused, the same arrow walks the pause menu instead.
    press(g, Key::P);
    press(g, Key::Down);
    EXPECT_EQ(focused(g), "Resume-button");
}

TEST(Pad, StartPausesAAndTheDpadDriveThePauseMenuAndBGoesBack) {
    Game g;
    g.start_level(1, 1);
    g.seconds(2);
    pad_press(g, PadButton::Start);
    ASSERT_TRUE(g.find("Pausemenu"));
    pad_press(g, PadButton::Down);   // shows the ring on RESUME
    pad_press(g, PadButton::Down);   // SETTINGS
    pad_press(g, PadButton::A);
    ASSERT_TRUE(g.find("Settings-panel"));
    pad_press(g, PadButton::B);
    EXPECT_FALSE(g.find("Settings-panel"));
    pad_press(g, PadButton::B);
    EXPECT_FALSE(g.find("Pausemenu")) << "B resumes";
    EXPECT_EQ(g.engine().time_scale(), 1.0f);
}

}  // namespace
