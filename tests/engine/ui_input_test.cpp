// Keys, the back button and game controllers: the mapping to UI actions, the buttons that back
// and pause press, the focus ring, and the script lines that send them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/script.h"
#include "engine/ui/key_names.h"
#include "engine/ui/ui_input.h"

namespace engine {
namespace {

// Builds one keyboard event; the defaults give a plain press. Modifiers travel as flags on the
// event itself, so Alt+Enter needs no separate event for Alt.
InputEvent key(Key k, bool down = true, bool alt = false, bool shift = false) {
    InputEvent e{down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
    e.key = k;
    e.alt = alt;
    e.shift = shift;
    return e;
}

InputEvent pad(PadButton b, bool down = true) {
    InputEvent e{down ? InputEvent::Kind::PadDown : InputEvent::Kind::PadUp};
    e.pad = b;
    return e;
}

TEST(UiInput, EachKeyAndPadButtonGivesItsAction) {
    // tab is signed: 1 moves forward, -1 moves back with Shift, 0 means no move.
    struct Case { const char* what; InputEvent e; bool back, pause, confirm, fullscreen; int tab; };
    const Case cases[] = {
        {"Escape", key(Key::Escape), true, false, false, false, 0},
        {"system back", key(Key::Back), true, false, false, false, 0},
        {"P", key(Key::P), false, true, false, false, 0},
        {"F11", key(Key::F11), false, false, false, true, 0},
        {"Alt+Enter is full screen, not a press", key(Key::Enter, true, true), false, false, false, true, 0},
        {"Enter", key(Key::Enter), false, false, true, false, 0},
        {"Space", key(Key::Space), false, false, true, false, 0},
        {"Tab", key(Key::Tab), false, false, false, false, 1},
        {"Shift+Tab", key(Key::Tab, true, false, true), false, false, false, false, -1},
        {"pad A", pad(PadButton::A), false, false, true, false, 0},
        {"pad B", pad(PadButton::B), true, false, false, false, 0},
        {"pad Back", pad(PadButton::Back), true, false, false, false, 0},
        {"pad Start", pad(PadButton::Start), false, true, false, false, 0},
        {"a key let go does nothing", key(Key::Escape, false), false, false, false, false, 0},
    };
    // Each case gets a fresh UiInput, so a key held in one case cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiInput in;
        std::vector<InputEvent> events{c.e};
        in.read(events);
        const UiActions& a = in.actions();
        EXPECT_EQ(a.back, c.back);
        EXPECT_EQ(a.pause, c.pause);
        EXPECT_EQ(a.confirm, c.confirm);
        EXPECT_EQ(a.fullscreen, c.fullscreen);
        EXPECT_EQ(a.tab, c.tab);
        // An empty read stands for a frame without events, which must clear what the previous
        // frame's press set.
        in.read({});
        EXPECT_FALSE(in.actions().back || in.actions().pause || in.actions().confirm) << "actions last one frame";
    }
}

TEST(UiInput, HeldDirectionsSteerUntilLetGoOrFocusIsLost) {
    UiInput in;
    // Left and W sum to (-1, 1), which is scaled to length 1: 1/sqrt(2) = 0.7071 on each axis.
    // Steering has y up, so W is positive.
    std::vector<InputEvent> down{key(Key::Left), key(Key::W)};
    in.read(down);
    Vec2 s = in.actions().steer;
    EXPECT_NEAR(s.x, -0.7071f, 1e-3f);  // diagonals are no faster
    EXPECT_NEAR(s.y, 0.7071f, 1e-3f);
    EXPECT_EQ(in.actions().nudge.y, 1.0f) << "the last key down this frame nudges the focus ring";
    // Steering comes from the keys still held, while the nudge comes from this frame's presses, so
    // an empty frame keeps the first and clears the second.
    in.read({});
    EXPECT_NEAR(in.actions().steer.x, -0.7071f, 1e-3f) << "still held in the next frame";
    EXPECT_EQ(in.actions().nudge.x, 0.0f) << "a held key nudges the focus ring once";
    // With W released only Left remains, so steering returns to full length on one axis.
    std::vector<InputEvent> up{key(Key::W, false)};
    in.read(up);
    EXPECT_EQ(in.actions().steer.x, -1.0f);
    EXPECT_EQ(in.actions().steer.y, 0.0f);
    // Left is still down here and no KeyUp for it is ever sent; the focus event alone has to clear
    // it.
    std::vector<InputEvent> lost{{InputEvent::Kind::FocusLost}};
    in.read(lost);
    EXPECT_EQ(in.actions().steer.x, 0.0f) << "a key let go while the window was away does not stick";

    // The stick (y down in events) steers up the screen; the d-pad adds to it, capped at 1.
    std::vector<InputEvent> stick{{InputEvent::Kind::PadStick, {0.3f, -0.4f}}};
    // The stick's length is 0.5, under the cap, so only the sign of y changes: -0.4 becomes 0.4.
    in.read(stick);
    EXPECT_NEAR(in.actions().steer.y, 0.4f, 1e-6f);
    // The stick stays at its last position between events. Adding Right gives (1.3, 0.4), about
    // 1.36 long, so it has to be cut to 1; the small margin allows for float rounding.
    std::vector<InputEvent> dpad{pad(PadButton::Right)};
    in.read(dpad);
    EXPECT_LE(length(in.actions().steer), 1.0001f);
    // Neither the stick nor the held Right got a release event, so removal must reset both.
    std::vector<InputEvent> gone{{InputEvent::Kind::PadRemoved}};
    in.read(gone);
    EXPECT_EQ(length(in.actions().steer), 0.0f) << "an unplugged pad stops steering";
}

TEST(UiInput, TheStickNudgesTheFocusOncePerPush) {
    UiInput in;
    // Feeds one stick position as one frame and returns that frame's nudge. All calls share the
    // same UiInput, so their order matters: each result depends on the position before it.
    auto stick = [&](float x, float y) {
        std::vector<InputEvent> e{{InputEvent::Kind::PadStick, {x, y}}};
        in.read(e);
        return in.actions().nudge;
    };
    EXPECT_EQ(stick(0, 0.9f).y, -1.0f) << "pushed down";
    EXPECT_EQ(stick(0, 1.0f).y, 0.0f) << "held: no second nudge";
    // 0.1 counts as rest: it gives no nudge itself but lets the next push nudge again.
    EXPECT_EQ(stick(0, 0.1f).y, 0.0f);
    EXPECT_EQ(stick(0.8f, 0.2f).x, 1.0f) << "back to rest, then right";
}

TEST(Script, KeyAndPadLinesBecomeInputEvents) {
    std::vector<app::ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(app::parse_script("1 key Escape\n2 key Left down\n3 key left up\n4 pad start\n5 pad stick 0.5 -1\n"
                                  "6 key Alt+Enter\n",
                                  "s.txt", steps, error))
        << error;
    // The checks below index into steps, so a wrong count has to stop the test here.
    ASSERT_EQ(steps.size(), 6u);
    using K = InputEvent::Kind;
    ASSERT_EQ(steps[0].input.size(), 2u) << "a key without down or up is pressed and let go";
    EXPECT_EQ(steps[0].input[0].kind, K::KeyDown);
    EXPECT_EQ(steps[0].input[1].kind, K::KeyUp);
    EXPECT_EQ(steps[0].input[0].key, Key::Escape);
    // With an explicit down there is no KeyUp, so the key stays held until a later line such as
    // "key left up", which also shows that case is ignored in key names.
    ASSERT_EQ(steps[1].input.size(), 1u);
    EXPECT_EQ(steps[1].input[0].key, Key::Left);
    EXPECT_EQ(steps[2].input[0].kind, K::KeyUp);
    EXPECT_EQ(steps[3].input[0].pad, PadButton::Start);
    EXPECT_EQ(steps[4].input[0].kind, K::PadStick);
    // The script's y is passed through unchanged, y down as in stick events; UiInput does the
    // flip.
    EXPECT_EQ(steps[4].input[0].pos.y, -1.0f);
    EXPECT_TRUE(steps[5].input[0].alt);

    // In order: no key name, an unknown key, an unknown button, a word that is neither down nor
    // up, a stick value beyond 1, and a surplus word.
    const char* bad[] = {"1 key\n", "1 key Hyper\n", "1 pad z\n", "1 key Escape sideways\n", "1 pad stick 2 0\n",
                         "1 pad a down extra\n"};
    for (const char* text : bad) {
        std::vector<app::ScriptStep> out;
        std::string why;
        EXPECT_FALSE(app::parse_script(text, "s.txt", out, why)) << text;
        // rfind with position 0 can match only at the start, so this requires the message to begin
        // with the file name and line number.
        EXPECT_EQ(why.rfind("s.txt:1: ", 0), 0u) << why;
    }
}

}  // namespace
}  // namespace engine
