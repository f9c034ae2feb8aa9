// Menu buttons, ship purchase, the result and ship-select panel, level buttons and the store
// link, played on the real menus and on a few small fixtures.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "game/menus/buttons.h"
#include "game/menus/levelsbutton.h"
#include "game/menus/menu.h"
#include "../support/game_fixture.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

// Fills the settings before the game is made, so the game starts as if these values had been saved
// earlier. Keys that are not listed stay absent, which the checks with has() depend on.
std::unique_ptr<Settings> stored(std::initializer_list<std::pair<const char*, int>> values) {
    auto s = std::make_unique<Settings>();
    for (auto& [k, v] : values) s->set(k, v);
    return s;
}

/// Wins the level in progress and waits for the win menu.
void win(Game& g) {
    // The win menu comes three seconds after Endgame, hence the wait of 3.1 s. A failed ASSERT
    // returns from this helper only; the calling test carries on.
    g.manage().Endgame();
    g.seconds(3.1);
    ASSERT_TRUE(g.find("Winmenu"));
}

/// Opens a main-menu panel; its objects start in the frame after the tap.
void open(Game& g, const char* button) {
    g.tap(button);
    g.frames(1);
}

// Counts the clicks since the game was made, so tests take the number before a tap and compare it
// with the number after.
size_t clicks(const Game& g) { return g.audio.plays_of("click"); }

game::Menu& ship_panel(Game& g) {
    GameObject* p = g.find("Players-panel");
    EXPECT_TRUE(p) << "the ship-select panel is open";
    return *p->get<game::Menu>();
}

/// Which of the five chosen-ship markers are lit, as "10000".
std::string lit(game::Menu& panel) {
    std::string s;
    // The first character stands for ship 1, so ship 4 gives "00010". An empty reference counts as
    // unlit.
    for (auto& r : panel.Selects) s += r.get() && r.get()->active() ? '1' : '0';
    return s;
}

std::string label(Game& g, const char* name) {
    GameObject* o = g.find(name);
    // A missing object or one without text gives a readable placeholder, so the comparison fails
    // with the label's name in its message instead of reading through a null pointer.
    return o && o->text ? o->text->text : "<no label " + std::string(name) + ">";
}

}  // namespace

TEST(ShipPurchase, ExactlyEnoughGemsBuysTheShipAndOneTooFewChangesNothing) {
    // A new game is made for each case, so the refused purchase starts with empty settings and not
    // with what the successful one stored.
    for (int shortfall : {0, 1}) {
        SCOPED_TRACE(shortfall ? "one gem short" : "exactly the price");
        Game g;
        g.to_menu();
        open(g, "Select-player-button");
        game::Menu& panel = ship_panel(g);
        // The price is read from the button, so the test still holds when the content changes it.
        const int price = g.find("Ship-button-3")->get<game::Buttons>()->Gem;
        ASSERT_GT(price, 0);
        g.manage().Gem = price - shortfall;
        const size_t before = clicks(g);
        g.tap("Ship-button-3");
        EXPECT_EQ(clicks(g), before + 1) << "the click sounds either way";
        game::Manage& m = g.manage();
        if (shortfall == 0) {
            // The whole price is taken: the player had exactly that many gems, so 0 are left, in
            // memory and in the settings.
            EXPECT_EQ(m.Gem, 0);
            EXPECT_EQ(m.UnlockPlayer3, 1);
            EXPECT_EQ(m.Player, 3) << "a purchase chooses the ship for this run";
            EXPECT_EQ(g.settings->get("Gem", -1), 0);
            for (const char* k : {"UnlockPlayer2", "UnlockPlayer3", "UnlockPlayer4", "UnlockPlayer5"})
                EXPECT_TRUE(g.settings->has(k)) << k << ": all four flags are stored";
            EXPECT_EQ(g.settings->get("UnlockPlayer3", -1), 1);
            EXPECT_FALSE(g.settings->has("Player")) << "a purchase does not store the choice";
            EXPECT_FALSE(g.find("Lock-3"));
            EXPECT_FALSE(g.find("Price-3"));
            EXPECT_EQ(lit(panel), "00100");
            EXPECT_EQ(label(g, "Players-gems"), "Gem Score : 0");
            // The bought ship is now an available one: pressing it again stores the choice.
            g.tap("Ship-button-3");
            // The first tap left "Player" out of the settings; this second one writes it, and the
            // gems stay at 0 because nothing is bought again.
            EXPECT_EQ(g.settings->get("Player", -1), 3);
            EXPECT_EQ(m.Gem, 0);
        } else {
            EXPECT_EQ(m.Gem, price - 1);
            EXPECT_EQ(m.UnlockPlayer3, 0);
            EXPECT_EQ(m.Player, 1);
            // The settings began empty, so a missing key proves that the refused purchase wrote
            // nothing, not even an unchanged value.
            EXPECT_FALSE(g.settings->has("Gem"));
            EXPECT_FALSE(g.settings->has("UnlockPlayer3"));
            EXPECT_TRUE(g.find("Lock-3"));
            EXPECT_TRUE(g.find("Price-3"));
            EXPECT_EQ(lit(panel), "10000");
        }
    }
}

TEST(ShipPurchase, ChoosingAnAvailableShipStoresItAndMovesTheMarkerForFree) {
    // Ship 4 is both bought and chosen, while ships 2, 3 and 5 have no stored flag and so count as
    // locked.
    Game g(real_content(), 1, stored({{"Player", 4}, {"UnlockPlayer4", 1}, {"Gem", 33}}));
    g.to_menu();
    open(g, "Select-player-button");
    game::Menu& panel = ship_panel(g);
    EXPECT_EQ(lit(panel), "00010") << "the stored ship is marked when the panel opens";
    EXPECT_FALSE(g.find("Lock-4")) << "a bought ship shows no lock";
    EXPECT_FALSE(g.find("Price-4")) << "nor its price";
    EXPECT_TRUE(g.find("Lock-2"));
    EXPECT_EQ(label(g, "Players-gems"), "Gem Score : 33");
    g.tap("Ship-button-1");
    EXPECT_EQ(g.manage().Player, 1);
    EXPECT_EQ(g.settings->get("Player", -1), 1);
    EXPECT_EQ(lit(panel), "10000");
    // Ship 4 had a price once, but since its flag is 1 going back to it leaves the 33 gems alone.
    g.tap("Ship-button-4");
    EXPECT_EQ(g.settings->get("Player", -1), 4);
    EXPECT_EQ(g.manage().Gem, 33);
}

TEST(ShipPanel, ShowSelectplayerLightsOnlyTheChosenMarkerAndDropsOnlyBoughtShipsBadges) {
    Game g;
    g.to_menu();
    open(g, "Select-player-button");
    game::Menu& panel = ship_panel(g);
    game::Manage& m = g.manage();
    ASSERT_EQ(lit(panel), "10000");
    struct Case { int player; const char* want; };
    // The order matters, because each case starts from the markers the one before it left. Values
    // outside 1 to 5 change nothing: 0 and 6 keep the "00100" of ship 3, and -1 keeps the "00001"
    // of ship 5.
    const Case cases[] = {{3, "00100"}, {0, "00100"}, {6, "00100"}, {5, "00001"}, {-1, "00001"}, {1, "10000"}};
    for (const Case& c : cases) {
        m.Player = c.player;
        panel.ShowSelectplayer();
        EXPECT_EQ(lit(panel), c.want) << "Player " << c.player;
    }
    m.UnlockPlayer2 = 2;  // only exactly 1 means bought
    m.UnlockPlayer3 = 1;
    m.UnlockPlayer4 = 0;
    m.UnlockPlayer5 = 1;
    panel.ShowSelectplayer();
    // The badges are looked up a frame later, when their removal has taken effect.
    g.frames(1);
    EXPECT_TRUE(g.find("Price-2"));
    EXPECT_FALSE(g.find("Price-3"));
    EXPECT_TRUE(g.find("Price-4"));
    EXPECT_FALSE(g.find("Price-5"));
    // Gems is indexed by ship number, so ships 1 to 5 need six entries. The size is asserted first
    // because entry 1 is read next.
    ASSERT_EQ(panel.Gems.size(), 6u);
    EXPECT_FALSE(panel.Gems[1].get()) << "ship 1 is never sold";
}

TEST(MainMenu, PlayStartsTheHighestUnlockedLevelWithinOneToThirty) {
    struct Case { int lock, level; };
    // Lock is clamped to 1 through 30: 0 and -4 give level 1, 31 and 99 give level 30, and 5 and
    // 30 pass unchanged.
    for (const Case& c : {Case{0, 1}, Case{-4, 1}, Case{5, 5}, Case{30, 30}, Case{31, 30}, Case{99, 30}}) {
        Game g;
        g.to_menu();
        // Lock is set after the menu is already up, so the level that starts shows that the button
        // reads it at the moment of the tap.
        g.manage().Lock = c.lock;
        const size_t before = clicks(g);
        g.tap("Playbutton");
        EXPECT_EQ(g.manage().Level, c.level) << "Lock " << c.lock;
        EXPECT_EQ(g.engine().active_scene(), "Play");
        EXPECT_EQ(clicks(g), before) << "play has no click";
    }
}

TEST(MainMenu, PanelsSwapWithTheMainButtonsAndBack) {
    const char* main_buttons[] = {"Playbutton", "Sound-button", "Select-player-button", "Levels-button", "Exit-button", "Store-button"};
    struct Case { const char* open; const char* panel; const char* close; size_t close_clicks; };
    // The two panels differ in their exit buttons: the ship panel's clicks and the level panel's
    // is silent.
    for (const Case& c : {Case{"Select-player-button", "Players-panel", "Exit-players-button", 1},
                          Case{"Levels-button", "Levels-panel", "Exit-levels-button", 0}}) {
        SCOPED_TRACE(c.panel);
        Game g;
        g.to_menu();
        size_t before = clicks(g);
        g.tap(c.open);
        EXPECT_EQ(clicks(g), before + 1);
        EXPECT_TRUE(g.find(c.panel));
        // find does not return a hidden object, so a button that is merely switched off counts as
        // absent here.
        for (const char* b : main_buttons) EXPECT_FALSE(g.find(b)) << b << " is hidden (or hangs under a hidden button)";
        before = clicks(g);
        g.tap(c.close);
        EXPECT_EQ(clicks(g), before + c.close_clicks);
        EXPECT_FALSE(g.find(c.panel));
        for (const char* b : main_buttons) EXPECT_TRUE(g.find(b)) << b;
    }
}

TEST(MainMenu, SoundButtonCyclesOffOnOffClickingEveryTimeAndDrivesTheMenuMusic) {
    Game g;
    g.to_menu();
    GameObject* music = g.find("Menuaudio");
    ASSERT_TRUE(music && music->audio);
    // Counts only calls made on the music's own source, so that clicks and other sounds do not
    // disturb the totals.
    auto music_calls = [&](RecordingAudio::Call::Kind k) {
        size_t n = 0;
        for (auto& c : g.audio.calls) n += c.source == music->audio->key && c.kind == k;
        return n;
    };
    EXPECT_EQ(music_calls(RecordingAudio::Call::Play), 1u) << "the sound button's start plays the music";
    auto* button = g.find("Sound-button")->get<game::Buttons>();
    // Sprite 0 is the icon for sound on and sprite 1 the one for sound off.
    const ArtId on = button->Sprite.at(0).id, off = button->Sprite.at(1).id;
    ImageControl* icon = g.find("Sound-icon")->component<ImageControl>();
    EXPECT_EQ(icon->sprite, on);
    struct Step { int sound; ArtId icon; size_t plays, stops; };
    // Sound is 1 when muted and 0 when audible. Plays and stops are running totals: the menu's
    // start has already made one play, so muting gives 1 and 1, unmuting 2 and 1, and muting again
    // 2 and 2.
    const Step steps[] = {{1, off, 1, 1}, {0, on, 2, 1}, {1, off, 2, 2}};
    for (const Step& s : steps) {
        const size_t before = clicks(g);
        g.tap("Sound-button");
        EXPECT_EQ(clicks(g), before + 1) << "the switch's own click plays whatever the switch says";
        EXPECT_EQ(g.manage().Sound, s.sound);
        EXPECT_EQ(icon->sprite, s.icon);
        EXPECT_EQ(music_calls(RecordingAudio::Call::Play), s.plays);
        EXPECT_EQ(music_calls(RecordingAudio::Call::Stop), s.stops);
    }
    // Muted, other buttons are silent.
    const size_t before = clicks(g);
    // The last step left Sound at 1, so this tap opens its panel without a click.
    g.tap("Levels-button");
    EXPECT_EQ(clicks(g), before);
    EXPECT_FALSE(g.settings->has("Sound")) << "the switch is not stored";
}

TEST(LevelButtons, WithLockFiveOneToFiveStartTheirLevelAndSixIgnoresClicks) {
    // Each button gets a game of its own, because a button that works leaves the menu for the
    // level.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("Level-button-" + std::to_string(n));
        Game g(real_content(), 1, stored({{"Lock", 5}}));
        g.to_menu();
        open(g, "Levels-button");
        const std::string lock = "Level-lock-" + std::to_string(n);
        // Lock names the highest playable level, so with 5 stored the first lock shown is the one
        // on level 6.
        EXPECT_EQ(g.find(lock) != nullptr, n > 5);
        const size_t before = clicks(g);
        g.tap("Level-button-" + std::to_string(n));
        EXPECT_EQ(clicks(g), before) << "level buttons have no click";
        if (n <= 5) {
            EXPECT_EQ(g.manage().Level, n);
            EXPECT_EQ(g.engine().active_scene(), "Play");
        } else {
            // A refused click changes neither the level nor the scene, and the lock stays in
            // place.
            EXPECT_EQ(g.manage().Level, 1);
            EXPECT_EQ(g.engine().active_scene(), "Menu");
            EXPECT_TRUE(g.find(lock));
        }
    }
}

TEST(LevelButtons, WithLockZeroOnlyTheButtonWithoutALockPlays) {
    // Stored progress can read 0; level 1 has no lock in the menu, so it stays playable.
    for (int n : {1, 2}) {
        Game g(real_content(), 1, stored({{"Lock", 0}}));
        g.to_menu();
        open(g, "Levels-button");
        // 7 is a number neither button would set, so finding it afterwards proves that the tap on
        // level 2 did nothing, while level 1 replaces it with its own number.
        g.manage().Level = 7;
        g.tap("Level-button-" + std::to_string(n));
        EXPECT_EQ(g.engine().active_scene(), n == 1 ? "Play" : "Menu") << n;
        EXPECT_EQ(g.manage().Level, n == 1 ? 1 : 7) << n;
    }
}

TEST(LevelButtons, AReplayedLevelBelowLockStartsThatLevel) {
    Game g(real_content(), 1, stored({{"Lock", 20}}));
    g.to_menu();
    open(g, "Levels-button");
    g.tap("Level-button-12");
    // The button's own number decides, not the highest unlocked level, and replaying an earlier
    // level does not lower Lock.
    EXPECT_EQ(g.manage().Level, 12);
    EXPECT_EQ(g.manage().Lock, 20);
}

TEST(Pause, PausesResumesAndGoesHome) {
    Game g;
    ASSERT_TRUE(g.to_level(2));
    size_t before = clicks(g);
    g.tap("Pause-button");
    EXPECT_EQ(clicks(g), before + 1);
    EXPECT_TRUE(g.find("Pausemenu"));
    EXPECT_FALSE(g.find("Pause-button")) << "the pause button hides while paused";
    // A time scale of 0 is what stops the game under the menu; Resume has to put it back to 1.
    EXPECT_EQ(g.engine().time_scale(), 0.0f);
    g.tap("Resume-button");
    EXPECT_FALSE(g.find("Pausemenu"));
    EXPECT_TRUE(g.find("Pause-button"));
    EXPECT_EQ(g.engine().time_scale(), 1.0f);

    g.tap("Pause-button");
    // Clearing the list after the second pause leaves just the calls that Home makes. They are
    // compared in order: first the interstitial, then the banner.
    g.ads.calls.clear();
    g.tap("Home-button");
    EXPECT_EQ(g.engine().active_scene(), "Menu");
    // The game was paused at 0, so without this reset the menu would come up with game time
    // standing still.
    EXPECT_EQ(g.engine().time_scale(), 1.0f);
    EXPECT_EQ(g.ads.calls, (std::vector<std::string>{"show_interstitial", "show_banner"}));
}

TEST(Pause, IsRefusedOnceTheLevelIsLost) {
    Game g;
    ASSERT_TRUE(g.to_level(1));
    // From this call on the level counts as lost, although the lose menu is not up yet. The first
    // tap below falls into that gap and the second comes when the menu is open.
    g.manage().Losegame();
    const size_t before = clicks(g);
    g.tap("Pause-button");
    EXPECT_FALSE(g.find("Pausemenu"));
    EXPECT_EQ(g.engine().time_scale(), 1.0f);
    EXPECT_EQ(clicks(g), before) << "not even a click";
    // The lose menu appears within these 1.6 s of game time. Had the pause been accepted, the
    // scale would be 0 and the menu would not come.
    g.seconds(1.6);
    ASSERT_TRUE(g.find("Losemenu"));
    g.tap("Pause-button");
    EXPECT_FALSE(g.find("Pausemenu"));
    EXPECT_TRUE(g.find("Losemenu"));
}

TEST(Pause, TheWinMenuUnderThePauseMenuCannotBePressedThroughIt) {
    Game g;
    ASSERT_TRUE(g.to_level(4));
    win(g);
    // Unlike a lost level, a won one can still be paused, which puts two menus on the screen at
    // once.
    g.tap("Pause-button");
    ASSERT_TRUE(g.find("Pausemenu"));
    // Sends a real pointer press, where g.tap names its button, so what lies on top at that point
    // matters. Positions are measured from the centre with y up and pointer input from the top
    // left with y down: an object at (50, 30) is pressed at half the width plus 50 and half the
    // height minus 30. Down and up go into separate frames.
    auto press = [&](const char* name) {
        Vec3 p = g.pos(g.find(name));
        Vec2 at{kLogicalWidth * 0.5f + p.x, kLogicalHeight * 0.5f - p.y};
        g.frames(1, {{InputEvent::Kind::PointerDown, at}});
        g.frames(1, {{InputEvent::Kind::PointerUp, at}});
    };
    // A real press where the win menu's again button lies, outside the pause menu's buttons.
    press("Again-button");
    EXPECT_TRUE(g.find("Pausemenu"));
    EXPECT_TRUE(g.find("Winmenu"));
    // Again would load the level and set the scale to 1, so a scale still at 0 shows that the
    // press did not reach it.
    EXPECT_EQ(g.engine().time_scale(), 0.0f);
    EXPECT_EQ(g.manage().Level, 4);
    // The pause menu's own buttons still take presses.
    press("Resume-button");
    EXPECT_FALSE(g.find("Pausemenu"));
    EXPECT_TRUE(g.find("Winmenu"));
    EXPECT_EQ(g.engine().time_scale(), 1.0f);
}

TEST(WinMenu, NextAgainAndHomeLoadTheirSceneAndLeaveTheTimeScaleAsTheyShould) {
    struct Case { const char* button; const char* scene; int level; float scale; std::vector<std::string> ads; };
    // Next leaves the time scale as it finds it, so the 0.5 set below survives, while Again and
    // Home set it to 1. Only Next changes the level, from 7 to 8.
    const Case cases[] = {
        {"Next-button", "Play", 8, 0.5f, {"show_interstitial"}},
        {"Again-button", "Play", 7, 1.0f, {"show_interstitial"}},
        {"Home-button", "Menu", 7, 1.0f, {"show_interstitial", "show_banner"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Game g;
        ASSERT_TRUE(g.to_level(7));
        win(g);
        // Winning level 7 unlocks the one after it.
        EXPECT_EQ(g.manage().Lock, 8);
        g.engine().set_time_scale(0.5f);  // shows whether the button sets it
        g.ads.calls.clear();
        const size_t before = clicks(g);
        g.tap(c.button);
        EXPECT_EQ(clicks(g), before + 1);
        EXPECT_EQ(g.engine().active_scene(), c.scene);
        EXPECT_FALSE(g.find("Winmenu")) << "the scene was loaded again";
        EXPECT_EQ(g.manage().Level, c.level);
        EXPECT_EQ(g.engine().time_scale(), c.scale);
        EXPECT_EQ(g.ads.calls, c.ads);
    }
}

TEST(WinMenu, LevelThirtyOffersPlayAgainWhereNextLevelWas) {
    Vec3 next_at{};
    // Level 29 has to run first: it records where the next-level button stands, and level 30
    // compares its again button with that place.
    for (int level : {29, 30}) {
        SCOPED_TRACE(level);
        Game g;
        ASSERT_TRUE(g.to_level(level));
        g.manage().Gem = 10;
        win(g);
        g.frames(1);  // the next-level button is removed at the end of the menu's first frame
        EXPECT_EQ(label(g, "Levelcomplete"), "Level " + std::to_string(level) + " complete");
        EXPECT_EQ(label(g, "Levelscore"), "Score : 0");
        // The 10 gems set before the win plus the reward of 25.
        EXPECT_EQ(label(g, "Gemscore"), "Gem Score : 35");
        GameObject* menu = g.find("Winmenu");
        EXPECT_EQ(menu->parent(), g.find("Canvas")->self);
        EXPECT_EQ(menu->local_scale().x, 1.0f);
        GameObject* again = g.find("Again-button");
        ASSERT_TRUE(again);
        if (level == 29) {
            ASSERT_TRUE(g.find("Next-button"));
            next_at = g.pos(g.find("Next-button"));
            // On level 29 the two buttons stand at different heights, so an equal height on level
            // 30 means that the again button was moved.
            EXPECT_NE(g.pos(again).y, next_at.y);
        } else {
            EXPECT_FALSE(g.find("Next-button"));
            EXPECT_EQ(g.pos(again).x, next_at.x);
            EXPECT_EQ(g.pos(again).y, next_at.y);
            g.tap("Again-button");
            // Level 30 is the last, and playing again keeps its number.
            EXPECT_EQ(g.manage().Level, 30);
        }
    }
}

TEST(WinMenu, NextAfterTheLastLevelPlaysItAgainRatherThanALevelThatDoesNotExist) {
    Game g;
    ASSERT_TRUE(g.to_level(30));
    // No menu offers next level at 30, so the operation is called on a button that has it.
    g.find("Pause-button")->get<game::Buttons>()->Nextlevelbutton();
    g.frames(1);
    // The level stays at 30 where a plain step would give 31.
    EXPECT_EQ(g.manage().Level, 30);
    EXPECT_EQ(g.engine().active_scene(), "Play");
}

TEST(Menu, HangsUnderTheCanvasAndKeepsANextButtonThatHasNoAgainButtonEvenAtLevelThirty) {
    // Level 30 is where a menu normally drops its next button and moves the again button into that
    // place. The Solo menu names no again button, so its next button has to stay.
    json manage = {{"Level", 30}, {"Items", json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr})}};
    TempContent c({
        {"scenes/Boot.json", {{"objects", json::array({{{"name", "Manage"}, {"behaviours", {{"Manage", manage}}}},
                                                      {{"name", "Canvas"}, {"canvas", true}}})}}},
        {"templates/m/Solo.json", {{"name", "Solo"}, {"scale", json::array({2, 2})}, {"position", json::array({0, 40})},
                                   {"behaviours", {{"Menu", {{"Nextlevelbutton", "#Next"}, {"Levelscore", "#Score"}}}}},
                                   {"children", json::array({{{"name", "Next"}, {"position", json::array({0, -100})}},
                                                             {{"name", "Score"}, {"text", json::object()}}})}}},
    });
    Game g(c.db());
    g.boot();
    g.frames(1);
    spawn(TemplateRef{g.engine().content().template_id("m/Solo")}, {0, 0, 0});
    // The next button would be removed at the end of the menu's first frame, so after two frames a
    // removal would have shown.
    g.frames(2);
    GameObject* menu = g.find("Solo");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->parent(), g.find("Canvas")->self);
    // The template has a scale of 2, so 1 here shows that the menu sets its own scale once it
    // hangs under the canvas.
    EXPECT_EQ(menu->local_scale().x, 1.0f);
    EXPECT_TRUE(g.find("Next"));
    EXPECT_EQ(label(g, "Score"), "Score : 0");
}

TEST(StoreLink, OpensTheConfiguredHttpsStorePage) {
    Game g;
    g.to_menu();
    g.tap("Store-button");
    // Asserted before the list is indexed, and it also shows that one tap opens one link.
    ASSERT_EQ(g.links.opened.size(), 1u);
    EXPECT_EQ(g.links.opened[0], g.engine().content().config.at("store_url").get<std::string>());
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(g.links.opened[0].rfind("https://", 0), 0u);
}

TEST(StoreLink, RefusesAnythingButAPlainHttpsLink) {
    // Covers other schemes, an empty string, a missing entry, a value that is not a string, and
    // https links that contain a space or quotation marks.
    for (json url : {json("http://example.com/dev"), json("javascript:alert(1)"), json(""), json(nullptr), json(42),
                     json("https://example.com/a b"), json("https://example.com/\"quoted\"")}) {
        SCOPED_TRACE(url.dump());
        json config = {{"first_scene", "Boot"}, {"layers", json::array({"default"})}, {"collide", json::array()}};
        // The null case stands for a config without the key, so nothing is written for it.
        if (!url.is_null()) config["store_url"] = url;
        TempContent c({
            {"config.json", config},
            {"scenes/Boot.json", {{"objects", json::array({{{"name", "Canvas"}, {"canvas", true}, {"children", json::array({
                {{"name", "Store-button"}, {"button", {{"behaviour", "LinkClick5"}, {"call", "linkFunc"}}},
                 {"behaviours", {{"LinkClick5", json::object()}}}}})}}})}}},
        });
        Game g(c.db());
        g.boot();
        g.frames(1);
        g.tap("Store-button");
        EXPECT_TRUE(g.links.opened.empty());
    }
}

// Two taps can reach one frame (a stalled frame, a quick double tap on a slow phone).
TEST(TwoTapsInOneFrame, ThePanelTheFirstOpensTakesTheSecondOnlyFromTheNextFrame) {
    enum Where { kMenu, kLevel };
    // second_done tells whether the second tap had its effect. It must be false after the shared
    // frame and true after the same tap is made alone.
    struct Case { Where where; const char* first; const char* second; std::function<bool(Game&)> second_done; };
    const Case cases[] = {
        {kMenu, "Select-player-button", "Ship-button-2", [](Game& g) { return g.manage().Player == 2; }},
        {kMenu, "Levels-button", "Level-button-1", [](Game& g) { return g.engine().active_scene() == "Play"; }},
        {kLevel, "Pause-button", "Resume-button", [](Game& g) { return g.engine().time_scale() == 1.0f; }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        // Ship 2 is stored as bought, so a tap on its button chooses it without needing gems.
        Game g(real_content(), 1, stored({{"UnlockPlayer2", 1}}));
        if (c.where == kMenu) g.to_menu();
        else ASSERT_TRUE(g.to_level(3));
        // queue_tap only puts the tap in line; both are then handled in the single frame run
        // below.
        g.engine().queue_tap(c.first);
        g.engine().queue_tap(c.second);
        g.frames(1);
        // Exactly one message means that the first tap was accepted and the second refused,
        // because the panel it aims at has not had its start step yet.
        ASSERT_EQ(g.engine().messages().size(), 1u);
        EXPECT_NE(g.engine().messages()[0].find("not started"), std::string::npos) << g.engine().messages()[0];
        g.engine().messages().clear();
        EXPECT_FALSE(c.second_done(g)) << "nothing of the second tap happened";
        g.tap(c.second);
        EXPECT_TRUE(c.second_done(g)) << "in the next frame it works as a single tap does";
    }
}

TEST(TwoTapsInOneFrame, OnlyTheFirstSceneChangeCountsSoNextNeverSkipsALockedLevel) {
    struct Case { const char* first; const char* second; const char* scene; int level; };
    // Winning level 1 unlocks level 2. Two Next taps must therefore end on 2, since 3 is still
    // locked, and when Home comes first the level stays at 1.
    const Case cases[] = {{"Next-button", "Next-button", "Play", 2},
                          {"Next-button", "Home-button", "Play", 2},
                          {"Home-button", "Next-button", "Menu", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        Game g;
        ASSERT_TRUE(g.to_level(1));
        win(g);
        ASSERT_EQ(g.manage().Lock, 2);
        g.engine().queue_tap(c.first);
        g.engine().queue_tap(c.second);
        g.frames(1);
        // The first tap has already asked for a scene change, so the second is turned away with a
        // message and must not raise the level.
        EXPECT_EQ(g.engine().messages().size(), 1u) << "the second tap is refused";
        g.engine().messages().clear();
        EXPECT_EQ(g.engine().active_scene(), c.scene);
        EXPECT_EQ(g.manage().Level, c.level);
        EXPECT_EQ(g.manage().Lock, 2);
    }
}
