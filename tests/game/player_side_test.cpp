// The player's side of the game on the real content: the settings panel and its preferences,
// the HUD, the victory screen's news, the refusal of a ship too dear, the left-handed top bar,
// relative steering, and shakes and rumbles.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include "engine/scene/fields.h"
#include "game/common/prefs.h"
#include "game/menus/shipinfo.h"
#include "game/player/player.h"
#include "app/autopilot.h"
#include "game/state/manage.h"
#include "../support/game_fixture.h"

using namespace testing_support;
using namespace engine;

namespace {

// A missing object, or one without text, gives a readable marker instead of a crash, so the failed
// comparison names what was not found.
std::string text_of(Game& g, const char* name) {
    GameObject* o = g.find(name);
    return o && o->text ? o->text->text : "<" + std::string(name) + " missing>";
}

/// Every text drawn this frame, joined by "|", so a test can ask what the screen says.
std::string screen_text(Game& g) {
    DrawList list;
    g.engine().build_draw_list(list);
    std::string all;
    // Text at 5 percent opacity or less counts as not shown, which leaves out notices that exist
    // but are faded out.
    for (const DrawCmd& c : list.cmds)
        if (c.kind == DrawCmd::Kind::Text && c.color.a > 0.05f) all += "|" + std::string(c.text);
    // The closing bar puts every text between two bars, as in "|A|B|". A search for "|QUIT|" then
    // matches a whole text and not part of a longer one.
    return all + "|";
}

TEST(SettingsPanel, EachOptionChangesItsPreferenceAtOnceAndLeavesTheStoredSettingsAlone) {
    Game g;
    g.to_menu();
    g.tap("Settings-button");
    g.frames(1);
    struct Case { const char* button; const char* key; int before, after; const char* label; const char* shows; };
    // The before values are those of a fresh game and the after values those following one tap.
    // Music starts at 80, between two steps, and drops to the next quarter, 75, rather than by 25
    // to 55.
    const Case cases[] = {
        {"Music-volume", "MusicVolume", 80, 75, "Music-volume-value", "75%"},
        {"Effects-volume", "EffectsVolume", 100, 75, "Effects-volume-value", "75%"},
        {"Shake-toggle", "Shake", 1, 0, "Shake-value", "OFF"},
        {"Vibration-toggle", "Vibration", 1, 0, "Vibration-value", "OFF"},
        {"Relative-steering-toggle", "RelativeSteering", 0, 1, "Relative-steering-value", "ON"},
        {"Left-handed-toggle", "LeftHanded", 0, 1, "Left-handed-value", "ON"},
        {"Fullscreen-toggle", "Fullscreen", 0, 1, "Fullscreen-value", "ON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The expected value is also the fallback, so this passes whether the preference is stored
        // or not yet set.
        EXPECT_EQ(g.preferences.get(c.key, c.before), c.before);
        g.tap(c.button);
        // The fallback of -1 is none of the expected values, so this passes only if the tap really
        // wrote the key.
        EXPECT_EQ(g.preferences.get(c.key, -1), c.after);
        EXPECT_EQ(text_of(g, c.label), c.shows);
    }
    // Volumes step down by quarters and wrap from off to full.
    for (int expect : {50, 25, 0, 100}) {
        g.tap("Music-volume");
        EXPECT_EQ(g.preferences.get("MusicVolume", -1), expect);
    }
    EXPECT_EQ(text_of(g, "Music-volume-value"), "100%");
    g.tap("Close-settings-button");
    g.frames(1);
    EXPECT_TRUE(g.find("Playbutton"));
    EXPECT_FALSE(g.find("Settings-panel"));
    // The stored progress keeps its seven keys only.
    for (const game::prefs::Pref& p : game::prefs::kAll) EXPECT_FALSE(g.settings->has(p.key)) << p.key;
}

// Each default is run through the same check as a loaded value, so a preference added with a
// default outside its own range fails here.
TEST(Preferences, DefaultsAreValidAndOutOfRangeValuesAreNot) {
    const game::prefs::Pref* all = game::prefs::kAll;
    for (size_t i = 0; i < std::size(game::prefs::kAll); ++i)
        EXPECT_TRUE(game::prefs::valid(all[i].key, all[i].fallback)) << all[i].key;
    struct Case { const char* key; int v; bool ok; };
    // Volumes end at 100 and switches at 1, and a best score may be large but not negative. A key
    // the table does not know is accepted with its value.
    const Case cases[] = {{"MusicVolume", 101, false}, {"MusicVolume", -1, false}, {"Shake", 2, false},
                          {"Best4", -5, false}, {"Best4", 12000, true}, {"SomethingNewer", 7, true}};
    for (const Case& c : cases) EXPECT_EQ(game::prefs::valid(c.key, c.v), c.ok) << c.key << " " << c.v;
}

// Follows one boss level from start to finish: the banner during the fly-in, the warning when the
// boss appears, then the bar until the boss is gone. Level 10 is used because every fifth level
// has a boss.
TEST(Hud, LevelBannerThenWarningAndABossBarThatDrainsAndGoes) {
    Game g;
    g.start_level(10, 1);
    g.frames(2);
    EXPECT_NE(screen_text(g).find("|LEVEL 10|"), std::string::npos);
    g.seconds(3);
    EXPECT_EQ(screen_text(g).find("LEVEL 10"), std::string::npos) << "the banner is gone after the fly-in";
    EXPECT_FALSE(g.find("Bossbar"));
    // The pilot plays on until the boss is out (the ship cannot die: life is topped up).
    app::Autopilot pilot(g.session());
    std::vector<InputEvent> events;
    // Plays one frame with the pilot's input. Life goes back to 100 before each frame, and the
    // event list is emptied so that one frame's input is not sent again in the next.
    auto play = [&] {
        g.manage().Life = 100;
        events.clear();
        pilot.steer(events);
        g.frames(1, events);
    };
    GameObject* bar = nullptr;
    // The assignment in the condition ends the loop on the frame the bar appears, and the limit of
    // 300 seconds of play stops a level that never brings a boss from hanging the test.
    for (int i = 0; i < 60 * 300 && !(bar = g.find("Bossbar")); ++i) play();
    ASSERT_TRUE(bar) << "a boss came out; scene " << g.engine().active_scene() << " t " << g.engine().game_time()
                     << " scale " << g.engine().time_scale() << " end " << g.manage().End << " level " << g.manage().Level;
    g.frames(2);
    EXPECT_NE(screen_text(g).find("|WARNING|"), std::string::npos);
    // Full as it comes out; a shot already on its way may take a hair off in these two frames.
    EXPECT_NEAR(bar->slider->value, 1.0f, 0.01f);
    // Holds the lowest value seen so far. The bar may stay level or fall but not rise, apart from
    // a tiny rounding allowance.
    float last = 1;
    for (int i = 0; i < 60 * 300 && g.find("Bossbar"); ++i) {
        play();
        // The bar is looked up again after each frame, because that frame may have removed it
        // together with the boss.
        if (GameObject* b = g.find("Bossbar")) {
            EXPECT_LE(b->slider->value, last + 1e-6f);
            last = b->slider->value;
        }
    }
    EXPECT_FALSE(g.find("Bossbar")) << "the bar leaves with its boss";
    // The last value before the bar left must be low, which shows that it drained with the boss
    // and was not simply taken away while still full.
    EXPECT_LT(last, 0.2f);
}

TEST(Hud, LifeBarColourAndNumberFollowLife) {
    Game g;
    ASSERT_TRUE(g.to_level(1));
    struct Case { float life; const char* number; Color fill; };
    // Green holds down to and including 50, amber down to and including 25, and red is below that.
    // The number is rounded up, so 0.2 life shows 1 and not 0, while the colour follows the exact
    // life: 49.5 reads "50" but is already amber.
    const Case cases[] = {
        {100, "100", {0.24f, 1.0f, 0.6f, 1}}, {50, "50", {0.24f, 1.0f, 0.6f, 1}}, {49.5f, "50", {1.0f, 0.72f, 0.19f, 1}},
        {25, "25", {1.0f, 0.72f, 0.19f, 1}},  {24, "24", {1.0f, 0.25f, 0.25f, 1}}, {0.2f, "1", {1.0f, 0.25f, 0.25f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        g.manage().Life = c.life;
        g.frames(1);
        EXPECT_EQ(text_of(g, "Lifenumber"), c.number);
        // Red and green are enough to tell the three fills apart: (0.24, 1), (1, 0.72) and (1,
        // 0.25).
        Color f = g.find("Barlife")->slider->fill;
        EXPECT_FLOAT_EQ(f.r, c.fill.r);
        EXPECT_FLOAT_EQ(f.g, c.fill.g);
    }
}

TEST(Hud, PowerUpTimerEmptiesOverTenSecondsAndGunShowsAsPips) {
    Game g;
    GameObject* ship = g.to_level(1);
    ASSERT_TRUE(ship);
    EXPECT_FALSE(g.find("Powertimer"));
    EXPECT_EQ(text_of(g, "Gunpips"), "GUN \u25CF\u25CB\u25CB");
    // A bare object with only the tag stands in for the pickup. It is handed straight to the
    // ship's callbacks, so no collider or falling pickup is needed.
    GameObject pickup;
    pickup.tag = intern("Gun");
    for (Behaviour* b : ship->behaviours) b->on_trigger_begin(pickup);
    g.frames(1);
    ASSERT_TRUE(g.find("Powertimer"));
    EXPECT_EQ(text_of(g, "Powerlabel"), "BARRAGE");
    EXPECT_EQ(text_of(g, "Gunpips"), "GUN \u25CF\u25CF\u25CB");
    g.seconds(5);
    // Half of the ten seconds leaves half the bar. The tolerance of 0.02 is 0.2 seconds, enough to
    // cover the extra frame run above.
    EXPECT_NEAR(g.find("Powertimer")->slider->value, 0.5f, 0.02f);
    // Run out (a real pickup falling into the ship meanwhile would start a new timer).
    ship->get<game::Player>()->ScoreTimer = 9.9f;
    // 9.9 + 0.2 passes the ten-second end, so the bar must be gone.
    g.seconds(0.2);
    EXPECT_FALSE(g.find("Powertimer"));
    // The label object stays and is only emptied; had it been removed, text_of would return its
    // missing marker.
    EXPECT_EQ(text_of(g, "Powerlabel"), "");
}

// The hint shows in a game with no stored "Hinted" preference. The first drag removes it and
// writes the preference, which then holds it back when the scene is loaded again.
TEST(Hud, FirstRunHintStaysUntilTheFirstDragAndNeverComesBack) {
    Game g;
    ASSERT_TRUE(g.to_level(1));
    ASSERT_TRUE(g.find("Hint"));
    EXPECT_NE(screen_text(g).find("|Drag to fly|"), std::string::npos);
    Camera cam = g.engine().camera();
    // The press is given as a world point and converted, so it lands in the field whatever the
    // screen size of the fixture.
    Vec2 at = cam.world_to_screen({0, -6});
    g.frames(1, {{InputEvent::Kind::PointerDown, at}});
    g.frames(1, {{InputEvent::Kind::PointerMove, {at.x + 30, at.y}}});
    g.frames(1, {{InputEvent::Kind::PointerUp, at}});
    EXPECT_FALSE(g.find("Hint"));
    EXPECT_EQ(g.preferences.get("Hinted", 0), 1);
    g.engine().load_scene("Play");
    g.frames(3);
    // Finding the HUD proves that the scene has loaded again, so the missing hint below is not
    // just a scene that is still empty.
    ASSERT_TRUE(g.find("Hud"));
    EXPECT_FALSE(g.find("Hint")) << "answered once, never shown again";
}

// The preference is set before the level starts and changed back during play, so both the first
// layout and the live switch are covered. The pause pointer stays in use because the button is
// moved, not rebuilt.
TEST(Hud, LeftHandedMirrorsThePauseButtonAndTheTopBar) {
    Game g;
    g.preferences.set("LeftHanded", 1);
    ASSERT_TRUE(g.to_level(1));
    GameObject* pause = g.find("Pause-button");
    EXPECT_LT(g.pos(pause).x, -200.0f);
    EXPECT_GE(pause->button->size.x, 72.0f) << "at least 48 dp on a phone";
    EXPECT_GE(pause->button->size.y, 72.0f);
    EXPECT_GT(g.pos(g.find("Barlife")).x, 0.0f);
    // The score's alignment flips along with its side: -1 when mirrored, 1 in the normal layout.
    EXPECT_EQ(g.find("Scoretext")->text->align, -1);
    g.preferences.set("LeftHanded", 0);
    g.frames(1);
    EXPECT_GT(g.pos(pause).x, 200.0f) << "switched back at once";
    EXPECT_EQ(g.find("Scoretext")->text->align, 1);
}

TEST(Victory, SaysWhatTheWinEarnedAndKeepsTheBestScore) {
    auto settings = std::make_unique<Settings>();
    // With Lock at 4, level 4 is the newest open level, so the first win there unlocks level 5 and
    // earns the larger reward.
    settings->set("Lock", 4);
    Game g(real_content(), 1, std::move(settings));
    struct Case { int level, score; const char* earned; const char* best; };
    // The order matters, as each win builds on the one before. The second win scores 200 and
    // leaves the best at 300, and the third beats it with 450. A first win on a level has nothing
    // to beat, so it shows its own score and not "NEW BEST!".
    const Case cases[] = {
        {4, 300, "+25 gems \u00B7 level 5 unlocked", "BEST : 300"},
        {4, 200, "+5 gems", "BEST : 300"},
        {4, 450, "+5 gems", "NEW BEST!"},
        {2, 10, "+5 gems", "BEST : 10"},
    };
    ASSERT_TRUE(g.to_level(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earned);
        // The first pass is already in the level. Later passes start from the win menu, where
        // Level has to be set before the tap because the replay starts whichever level it holds.
        if (g.find("Winmenu")) {
            g.manage().Level = c.level;
            g.tap("Again-button");
            for (int i = 0; i < 600 && !g.find("Player"); ++i) g.frames(1);
            g.frames(1);
        }
        g.manage().Score = c.score;
        // The win is triggered directly, without playing the level. The menu comes up after a
        // delay, so 3.1 seconds pass before it is looked for.
        g.manage().Endgame();
        g.seconds(3.1);
        ASSERT_TRUE(g.find("Winmenu"));
        g.frames(1);
        EXPECT_EQ(text_of(g, "Earned"), c.earned);
        EXPECT_EQ(text_of(g, "Best"), c.best);
    }
    EXPECT_EQ(g.preferences.get("Best4", 0), 450);
    // The replays of level 4 and the win on level 2 unlock nothing more.
    EXPECT_EQ(g.manage().Lock, 5);
}

TEST(ShipSelect, StatBarsComeFromTheTemplatesAndATooDearShipIsRefusedVisibly) {
    Game g;
    g.to_menu();
    g.tap("Select-player-button");
    g.frames(1);
    // Faster ships have fuller speed bars, as their templates say.
    EXPECT_LT(g.find("Ship-speed-bar-1")->slider->value, g.find("Ship-speed-bar-5")->slider->value);
    EXPECT_LT(g.find("Ship-fire-bar-1")->slider->value, g.find("Ship-fire-bar-5")->slider->value);
    // A full bar is the best ship on the panel and the others keep their true proportion to
    // it: a fixed scale that one ship passes would clip that ship and squeeze the rest.
    struct Stat { const char* bar; float (*better)(const game::Player&); };
    // Each function returns a number where more is better. Damage1 and Shottime are better when
    // small, so they are inverted: a shot time of 0.2 gives 5 and one of 0.4 gives 2.5, a bar half
    // as long.
    const Stat stats[] = {
        {"speed", [](const game::Player& p) { return p.Speed; }},
        {"armour", [](const game::Player& p) { return 1 / p.Damage1; }},
        {"fire", [](const game::Player& p) { return 1 / p.Shottime; }},
    };
    for (const Stat& st : stats) {
        SCOPED_TRACE(st.bar);
        // Six slots let the arrays be indexed by ship number 1 to 5; slot 0 stays unused.
        float value[6] = {}, shown[6] = {}, best = 0;
        for (int ship = 1; ship <= 5; ++ship) {
            auto* info = g.find("Ship-button-" + std::to_string(ship))->get<game::Shipinfo>();
            const Prefab* t = g.engine().content().get(info->Ship.id);
            ASSERT_TRUE(t && !t->nodes.empty());
            const game::Player* p = nullptr;
            // The ship's numbers are read from the template itself, by searching its root node's
            // behaviours. If none is a Player, p ends up null and the assertion below stops the
            // test.
            for (auto& b : t->nodes[0].behaviours)
                if ((p = dynamic_cast<const game::Player*>(b.get()))) break;
            ASSERT_TRUE(p);
            value[ship] = st.better(*p);
            shown[ship] = g.find("Ship-" + std::string(st.bar) + "-bar-" + std::to_string(ship))->slider->value;
            best = std::max(best, value[ship]);
        }
        // This needs a second loop, because the best value is known only after all five ships have
        // been read.
        for (int ship = 1; ship <= 5; ++ship) EXPECT_NEAR(shown[ship], value[ship] / best, 1e-4) << "ship " << ship;
    }
    GameObject* notice = g.find("Not-enough-gems");
    ASSERT_TRUE(notice);
    // The notice is always on the panel and is shown or hidden through its opacity alone.
    EXPECT_EQ(notice->text->color.a, 0.0f);
    size_t buzzes = g.audio.plays_of("refuse");
    g.tap("Ship-button-3");
    // A new game has no gems, so the tap must neither take any nor unlock the ship.
    EXPECT_EQ(g.manage().Gem, 0);
    EXPECT_EQ(g.manage().UnlockPlayer3, 0) << "still refused";
    EXPECT_EQ(notice->text->color.a, 1.0f);
    EXPECT_EQ(g.audio.plays_of("refuse"), buzzes + 1);
    // Checked early, while the badge is still swinging; after the notice time it must be back at
    // exactly 0.
    g.seconds(0.2);
    EXPECT_NE(g.find("Price-3")->local_position().x, 0.0f) << "the price badge shakes";
    g.seconds(game::Shipinfo::kNoticeSeconds);
    EXPECT_EQ(g.find("Price-3")->local_position().x, 0.0f);
    EXPECT_EQ(notice->text->color.a, 0.0f);
    // Muted, the refusal is silent but still shown.
    g.manage().Sound = 1;
    // The sound count stays where the first refusal left it, while the notice, faded out just
    // before, comes back to full opacity.
    g.tap("Ship-button-3");
    EXPECT_EQ(g.audio.plays_of("refuse"), buzzes + 1);
    EXPECT_EQ(notice->text->color.a, 1.0f);
}

// The same drag from (-3, 5) to (-2, 5) is tried both ways. Relative steering moves the ship 1
// unit right from where it was, while the other mode brings it to (-2, 6), one unit above the
// finger so that it stays visible.
TEST(Steering, RelativeDragMovesTheShipByTheFingersMovementNotUnderIt) {
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "under the finger");
        Game g;
        g.preferences.set("RelativeSteering", relative ? 1 : 0);
        GameObject* ship = g.to_level(1);
        ASSERT_TRUE(ship);
        Vec3 start = g.pos(ship);
        Camera cam = g.engine().camera();
        // A press near the top of the field, then a small move to the right.
        Vec2 at = cam.world_to_screen({-3, 5});
        g.frames(1, {{InputEvent::Kind::PointerDown, at}});
        g.frames(1, {{InputEvent::Kind::PointerMove, cam.world_to_screen({-2, 5})}});
        // The ship needs time to fly to its target, so its position is read a second after the
        // move.
        g.seconds(1);
        Vec3 p = g.pos(ship);
        if (relative) {
            EXPECT_NEAR(p.x, start.x + 1, 0.1f);
            EXPECT_NEAR(p.y, start.y, 0.1f);
        } else {
            EXPECT_NEAR(p.x, -2, 0.1f);
            EXPECT_NEAR(p.y, 6, 0.1f);
        }
        g.frames(1, {{InputEvent::Kind::PointerUp, at}});
    }
}

TEST(Feedback, HitsShakeTheViewAndRumbleUnlessSwitchedOff) {
    for (bool shake_on : {true, false}) {
        SCOPED_TRACE(shake_on ? "shake on" : "shake off");
        Game g;
        g.preferences.set("Shake", shake_on ? 1 : 0);
        GameObject* ship = g.to_level(1);
        ASSERT_TRUE(ship);
        // Emptied first, so that the single rumble counted below can only come from this hit.
        g.engine().vibrations().clear();
        // Only the tag matters to the ship's callbacks, so an object without a sprite or collider
        // can play the bullet.
        GameObject bullet;
        bullet.tag = intern("Enemybullet1");
        for (Behaviour* b : ship->behaviours) b->on_trigger_begin(bullet);
        g.frames(1);
        Vec2 off = g.engine().shake_offset();
        // Either axis may be zero by chance, so a shake counts as soon as one of them is not.
        EXPECT_EQ(off.x != 0 || off.y != 0, shake_on);
        EXPECT_EQ(g.engine().vibrations().size(), 1u) << "the rumble is the platform's to skip";
        // The shake is drawing only: the game's random stream and the camera are untouched.
        EXPECT_EQ(g.engine().camera().center.x, 0.0f);
        // Half a second is enough for the shake to die out completely, which leaves the view at
        // exactly 0.
        g.seconds(0.5);
        EXPECT_EQ(g.engine().shake_offset().x, 0.0f);
    }
}

TEST(Content, NoTextIsSmallerThanTwelveSpOnAPhone) {
    // 12 sp at 1080 px across (about three device pixels per dp) is 18 reference pixels.
    for (const auto* set : {&real_content().scenes, &real_content().templates})
        for (const auto& prefab : *set)
            for (const PrefabNode& n : prefab->nodes)
                if (n.text) {
                    // The drawn size is the font size times the node's own vertical scale: 24 at
                    // scale 0.75 is 18 and just passes. Scales of parent nodes are not counted.
                    EXPECT_GE(n.text->size * n.scale.y, 18.0f) << prefab->name << " " << name_text(n.name);
                }
}

}  // namespace

namespace {

TEST(LevelSelect, ClearedLevelsAreTickedBossLevelsMarkedAndTheHighestGlows) {
    // Three states of progress: at 1 nothing is cleared and level 1 glows; at 12 levels 1 to 11
    // are ticked and 12 glows; at 31 all thirty are ticked.
    for (int lock : {1, 12, 31}) {
        SCOPED_TRACE(lock);
        auto settings = std::make_unique<Settings>();
        settings->set("Lock", lock);
        Game g(real_content(), 1, std::move(settings));
        g.to_menu();
        g.tap("Levels-button");
        g.frames(1);
        for (int n = 1; n <= 30; ++n) {
            std::string k = std::to_string(n);
            EXPECT_EQ(g.find("Level-cleared-" + k) != nullptr, n < lock) << n;
            // Lock can go one past the last level, so it is limited to 30 to keep the glow on a
            // level that exists.
            EXPECT_EQ(g.find("Level-glow-" + k) != nullptr, n == std::min(lock, 30)) << n;
            // Boss marks depend only on the number, 5, 10 and so on up to 30, whether or not the
            // level is open yet.
            EXPECT_EQ(g.find("Level-boss-" + k) != nullptr, n % 5 == 0) << n;
        }
    }
}

}  // namespace

namespace {

// Each case opens a screen by its taps and looks for whole texts, so a label that is reworded,
// missing or faded out fails with everything that was shown.
TEST(Screens, EachNewPanelShowsItsText) {
    struct Case { const char* what; std::vector<std::string> taps; bool in_level; std::vector<const char*> texts; };
    const Case cases[] = {
        {"main-menu settings", {"Settings-button"}, false,
         {"SETTINGS", "MUSIC", "EFFECTS", "SCREEN SHAKE", "VIBRATION", "RELATIVE STEERING", "LEFT-HANDED", "FULL SCREEN",
          "80%", "100%", "ON", "OFF", "DONE"}},
        {"pause menu", {"Pause-button"}, true, {"PAUSED", "RESUME", "SETTINGS", "HOME"}},
        {"pause-menu settings", {"Pause-button", "Settings-button"}, true, {"SETTINGS", "MUSIC", "DONE"}},
        {"quit question", {"Quit-ask"}, false, {"LEAVE NOVALINE?", "QUIT", "STAY"}},
        {"ship select", {"Select-player-button", "Ship-button-5"}, false, {"Not enough gems", "Bars: speed, armour, fire rate."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        if (c.in_level) ASSERT_TRUE(g.to_level(1));
        else g.to_menu();
        for (const std::string& t : c.taps) {
            // The taps run in order with a frame after each, because the next button may only
            // exist once the panel before it has opened.
            g.tap(t);
            g.frames(1);
        }
        std::string shown = screen_text(g);
        for (const char* t : c.texts) EXPECT_NE(shown.find("|" + std::string(t) + "|"), std::string::npos) << t << " in " << shown;
    }
}

}  // namespace

namespace {

// The preference is changed from outside while the panel is open, without a tap on its button, so
// the label must follow the stored value and not only its own toggle.
TEST(SettingsPanel, AFullScreenKeyWhileTheSettingsAreOpenShowsAtOnce) {
    Game g;
    g.to_menu();
    g.tap("Settings-button");
    g.frames(1);
    EXPECT_EQ(text_of(g, "Fullscreen-value"), "OFF");
    g.preferences.set("Fullscreen", 1);  // as the app does for F11
    g.frames(1);
    EXPECT_EQ(text_of(g, "Fullscreen-value"), "ON");
}

}  // namespace
