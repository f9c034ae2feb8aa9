// What the app does with the preferences each frame: full screen (and its keys), volumes, and
// rumbles only while vibration is on.
#include <gtest/gtest.h>
#include <vector>
#include "app/preferences.h"
#include "app/session.h"
#include "platform/headless/headless_platform.h"
#include "../support/game_fixture.h"

namespace {

using namespace engine;

class WatchedPlatform : public HeadlessPlatform {
public:
    void set_fullscreen(bool on) override { fullscreen.push_back(on); }
    void vibrate(float strength, float) override { rumbles.push_back(strength); }
    std::vector<bool> fullscreen;
    std::vector<float> rumbles;
};

InputEvent f11() {
    InputEvent e{InputEvent::Kind::KeyDown};
    e.key = Key::F11;
    return e;
}

TEST(PreferenceSync, FullScreenKeysVolumesAndRumblesReachThePlatform) {
    testing_support::Game g;
    WatchedPlatform platform;
    RecordingAudio audio;
    app::PreferenceSync sync;
    g.preferences.set("MusicVolume", 50);
    g.boot();
    g.frames(1);
    sync.apply(g.engine(), platform, audio);
    EXPECT_TRUE(platform.fullscreen.empty()) << "a window starts windowed: nothing to do";
    EXPECT_FLOAT_EQ(audio.music_gain, 0.5f);
    EXPECT_FLOAT_EQ(audio.effects_gain, 1.0f);

    g.frames(1, {f11()});
    sync.apply(g.engine(), platform, audio);
    EXPECT_EQ(platform.fullscreen, std::vector<bool>{true});
    EXPECT_EQ(g.preferences.get("Fullscreen", 0), 1) << "remembered";
    g.frames(1, {f11()});
    sync.apply(g.engine(), platform, audio);
    EXPECT_EQ(platform.fullscreen, (std::vector<bool>{true, false}));

    g.engine().vibrate(0.7f, 0.2f);
    sync.apply(g.engine(), platform, audio);
    g.preferences.set("Vibration", 0);
    g.engine().vibrate(0.9f, 0.2f);
    sync.apply(g.engine(), platform, audio);
    EXPECT_EQ(platform.rumbles, std::vector<float>{0.7f}) << "switched off, the second is dropped";
    EXPECT_TRUE(g.engine().vibrations().empty());
}

TEST(PreferenceSync, ARememberedFullScreenIsRestoredAtTheStartAndTheFileSitsBesideTheSettings) {
    testing_support::Game g;
    WatchedPlatform platform;
    RecordingAudio audio;
    app::PreferenceSync sync;
    g.preferences.set("Fullscreen", 1);
    g.boot();
    g.frames(1);
    sync.apply(g.engine(), platform, audio);
    EXPECT_EQ(platform.fullscreen, std::vector<bool>{true});
    EXPECT_EQ(app::preferences_path("/home/p/.local/share/novaline/settings.json"), "/home/p/.local/share/novaline/preferences.json");
    EXPECT_EQ(app::preferences_path("mine.json"), "preferences.json");
    EXPECT_EQ(app::preferences_path(""), "") << "settings in memory: preferences too";
}

}  // namespace
