// Game controllers in the real SDL platform, with SDL's virtual joystick standing in for a pad.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <SDL.h>
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_platform.h"

namespace engine {
namespace {

// Polls up to 50 times with 2 ms between, about 100 ms in all, since a change may take more than
// one poll to show up. On a timeout it still returns what it has, so callers have to look for the
// wanted kind with first().
std::vector<InputEvent> poll_for(Platform& p, InputEvent::Kind want) {
    std::vector<InputEvent> out;
    for (int i = 0; i < 50; ++i) {
        p.poll(out);
        for (const InputEvent& e : out) if (e.kind == want) return out;
        SDL_Delay(2);
    }
    return out;
}

// The pointer goes into v itself, so v has to outlive it and stay unchanged; a temporary would
// leave it dangling. Null means no such event.
const InputEvent* first(const std::vector<InputEvent>& v, InputEvent::Kind k) {
    for (const InputEvent& e : v) if (e.kind == k) return &e;
    return nullptr;
}

TEST(SdlPad, AVirtualPadIsFoundPressedSteeredAndUnplugged) {
    if (!std::filesystem::exists(kDefaultFontPath)) GTEST_SKIP() << "no font";
    // SDL picks its video driver when video starts, so this has to be set before create().
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy window never has focus; SDL drops pad input of unfocused windows otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SdlOptions o;
    o.audio = false;
    std::string error;
    auto platform = SdlPlatform::create(o, error);
    ASSERT_TRUE(platform) << error;

    // One axis and one button for each value of SDL's controller enums, so those values serve
    // directly as indexes in the calls below.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    auto added = poll_for(*platform, InputEvent::Kind::PadAdded);
    ASSERT_TRUE(first(added, InputEvent::Kind::PadAdded)) << "hot-plug: the new pad is opened";
    // The test's own handle, through which it plays the hardware. SDL counts opens, so closing
    // this one later does not close the platform's.
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_TRUE(stick);

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    auto down = poll_for(*platform, InputEvent::Kind::PadDown);
    const InputEvent* start = first(down, InputEvent::Kind::PadDown);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->pad, PadButton::Start);

    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    auto moved = poll_for(*platform, InputEvent::Kind::PadStick);
    const InputEvent* s = first(moved, InputEvent::Kind::PadStick);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->pos.x, 1.0f, 0.01f);
    // 3000 of 32767 is about 0.09. Coming from full right, the stick still has to send an event,
    // and with exactly 0, or the game would go on steering right.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
    moved = poll_for(*platform, InputEvent::Kind::PadStick);
    ASSERT_TRUE(first(moved, InputEvent::Kind::PadStick));
    EXPECT_EQ(first(moved, InputEvent::Kind::PadStick)->pos.x, 0.0f);

    platform->vibrate(0.5f, 0.1f);  // a virtual pad has no motor: must simply not fail
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    auto removed = poll_for(*platform, InputEvent::Kind::PadRemoved);
    EXPECT_TRUE(first(removed, InputEvent::Kind::PadRemoved));
}

TEST(SdlKeys, KeysMapToTheGamesKeysAndRepeatsAndOthersAreDropped) {
    struct Case { SDL_Scancode code; Uint8 repeat; Uint16 mod; size_t events; Key key; bool alt; };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0, 0, 1, Key::Escape, false},
        {SDL_SCANCODE_AC_BACK, 0, 0, 1, Key::Back, false},
        {SDL_SCANCODE_RETURN, 0, KMOD_LALT, 1, Key::Enter, true},
        {SDL_SCANCODE_A, 0, 0, 1, Key::A, false},
        {SDL_SCANCODE_LEFT, 1, 0, 0, Key::None, false},  // a repeat
        {SDL_SCANCODE_Q, 0, 0, 0, Key::None, false},     // not a game key
    };
    for (const Case& c : cases) {
        SDL_KeyboardEvent k{};
        k.type = SDL_KEYDOWN;
        k.repeat = c.repeat;
        k.keysym.scancode = c.code;
        k.keysym.mod = c.mod;
        std::vector<InputEvent> out;
        sdl::translate_key(k, out);
        // A fatal check, since out[0] below is valid only when an event came out.
        ASSERT_EQ(out.size(), c.events) << SDL_GetScancodeName(c.code);
        if (c.events) {
            EXPECT_EQ(out[0].key, c.key);
            EXPECT_EQ(out[0].alt, c.alt);
        }
    }
}

}  // namespace
}  // namespace engine
