// The state object, the fly-in, the status bar, music pitch and timed effects.
#include <climits>
#include <gtest/gtest.h>
#include "game/player/player.h"
#include "game/state/barlife.h"
#include "mini_game.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

TEST(Manage, FirstRunKeepsDesignerValuesButShipZeroBecomesOne) {
    TempContent c(mini_game_files({}, {{"Player", 0}, {"Lock", 3}, {"Gem", 12}}));
    Game g(c.db());
    g.boot();
    g.frames(1);
    EXPECT_EQ(g.manage().Player, 1);
    EXPECT_EQ(g.manage().Lock, 3);
    EXPECT_EQ(g.manage().Gem, 12);
    EXPECT_TRUE(g.find("Manage")->survive_loads);
}

TEST(Manage, StoredProgressIsReadAtStartAndTheBootTimerOpensTheMenu) {
    TempContent c(mini_game_files());
    auto s = std::make_unique<Settings>();
    s->set("Lock", 7);
    s->set("Gem", 90);
    s->set("UnlockPlayer3", 1);
    Game g(c.db(), 1, std::move(s));
    g.boot();
    g.frames(1);
    EXPECT_EQ(g.manage().Lock, 7);
    EXPECT_EQ(g.manage().Gem, 90);
    EXPECT_EQ(g.manage().UnlockPlayer3, 1);
    g.seconds(3.4);
    EXPECT_EQ(g.engine().active_scene(), "Boot");
    g.seconds(0.2);
    EXPECT_EQ(g.engine().active_scene(), "Menu");
    EXPECT_TRUE(g.find("Manage")) << "the state object lives on";
}

TEST(Manage, SaveLockPaysByWhetherTheLevelWasWonBefore) {
    struct Case { int level, lock, want_lock, want_gem_gain; };
    const Case cases[] = {{3, 3, 4, 25}, {2, 4, 4, 5}, {30, 30, 31, 25}, {5, 1, 6, 25}};
    for (const Case& k : cases) {
        TempContent c(mini_game_files());
        Game g(c.db());
        g.boot();
        g.frames(1);
        g.manage().Level = k.level;
        g.manage().Lock = k.lock;
        g.manage().Gem = 10;
        g.manage().SaveLock();
        EXPECT_EQ(g.manage().Lock, k.want_lock) << k.level;
        EXPECT_EQ(g.manage().Gem, 10 + k.want_gem_gain) << k.level;
        EXPECT_EQ(g.settings->get("Lock", -1), k.want_lock) << "both keys are written";
        EXPECT_EQ(g.settings->get("Gem", -1), 10 + k.want_gem_gain);
    }
}

TEST(Manage, TheGemBalanceStopsAtTheTopAndIsAlwaysOneTheStoreAccepts) {
    struct Case { int gem, level, lock, want; };
    const Case cases[] = {{INT_MAX - 30, 3, 3, INT_MAX - 5}, {INT_MAX - 3, 3, 3, INT_MAX}, {INT_MAX - 4, 2, 4, INT_MAX},
                          {INT_MAX, 2, 4, INT_MAX}};
    for (const Case& k : cases) {
        TempContent c(mini_game_files());
        Game g(c.db());
        g.boot();
        g.frames(1);
        game::Manage& m = g.manage();
        m.Gem = k.gem;
        m.Level = k.level;
        m.Lock = k.lock;
        m.SaveLock();
        EXPECT_EQ(m.Gem, k.want) << k.gem;
        const int stored = g.settings->get("Gem", -1);
        EXPECT_EQ(stored, k.want);
        EXPECT_TRUE(app::stored_value_ok("Gem", stored)) << stored << " would be refused at the next start";
    }
}

TEST(Manage, AWinShowsItsMenuThreeSecondsLaterAndAPauseDelaysIt) {
    TempContent c(mini_game_files());
    Game g(c.db());
    GameObject* ship = fly_in(g);
    ASSERT_TRUE(ship);
    g.manage().Endgame();
    EXPECT_TRUE(ship->get<game::Player>()->Moveup);
    g.seconds(1);
    g.engine().set_time_scale(0);
    g.seconds(2.5);  // paused: the wait does not run
    g.engine().set_time_scale(1);
    g.seconds(1.9);
    EXPECT_FALSE(g.find("Winmenu"));
    g.seconds(0.2);
    EXPECT_TRUE(g.find("Winmenu"));
    EXPECT_EQ(g.manage().Lock, 2);
    EXPECT_EQ(g.engine().time_scale(), 1.0f) << "a win leaves time running";
}

TEST(Manage, AShipLostAfterTheWinPaysNothingAndShowsTheLoseMenu) {
    TempContent c(mini_game_files());
    Game g(c.db());
    GameObject* ship = fly_in(g);
    ASSERT_TRUE(ship);
    g.manage().Endgame();
    g.seconds(1);
    g.manage().Life = 0;
    g.manage().Losegame();
    destroy(*g.find("Player"));
    g.seconds(1.4);
    EXPECT_FALSE(g.find("Losemenu"));
    g.seconds(0.2);
    EXPECT_TRUE(g.find("Losemenu"));
    EXPECT_EQ(g.engine().time_scale(), 0.0f);
    g.frames(300);
    EXPECT_FALSE(g.find("Winmenu"));
    EXPECT_EQ(g.manage().Lock, 1) << "no reward";
    EXPECT_EQ(g.settings->get("Lock", -1), -1);
}

TEST(Manage, EndgameWithoutAShipDoesNothingAndANewLevelCancelsTheLoseMenu) {
    TempContent c(mini_game_files());
    Game g(c.db());
    g.start_level(1, 1);
    g.manage().Endgame();  // no ship yet
    g.seconds(4);
    EXPECT_FALSE(g.find("Winmenu"));
    g.manage().Losegame();
    g.engine().load_scene("Play");  // the fly-in of the new level clears End
    g.seconds(2);
    EXPECT_FALSE(g.find("Losemenu"));
    EXPECT_FALSE(g.manage().End);
}

TEST(Manage, AWinLeftDuringItsWaitIsNotPaidToTheNextLevelsShip) {
    TempContent c(mini_game_files({}, {{"Gem", 40}}));
    Game g(c.db());
    ASSERT_TRUE(fly_in(g));
    g.manage().Endgame();
    g.seconds(1);
    g.engine().load_scene("Play");  // left for another level before the win menu was due
    for (int i = 0; i < 600 && !g.manage().Myplayer; ++i) g.frames(1);
    ASSERT_TRUE(g.manage().Myplayer) << "the new level has its own ship";
    g.seconds(2.5);
    EXPECT_FALSE(g.find("Winmenu"));
    EXPECT_EQ(g.manage().Lock, 1);
    EXPECT_EQ(g.manage().Gem, 40);
    EXPECT_FALSE(g.settings->has("Lock"));
}

TEST(Manage, ALossLeftDuringItsWaitShowsNoLoseMenuWhereverThePlayerWent) {
    TempContent c(mini_game_files());
    Game g(c.db());
    ASSERT_TRUE(fly_in(g));
    g.manage().Endgame();
    g.seconds(3.1);
    ASSERT_TRUE(g.find("Winmenu"));
    // The ship dies behind the win menu, and the player goes home at once.
    g.manage().Life = 0;
    g.manage().Losegame();
    destroy(*g.find("Player"));
    g.engine().load_scene("Menu");
    g.seconds(2);
    EXPECT_EQ(g.engine().active_scene(), "Menu");
    EXPECT_FALSE(g.find("Losemenu"));
    EXPECT_EQ(g.engine().time_scale(), 1.0f) << "the menu is not frozen";
}

TEST(Startgame, HandsOverOnceAtTheLineWithTheShipWhereTheFlyInWas) {
    TempContent c(mini_game_files({}, {{"Sound", 1}}));
    Game g(c.db());
    g.start_level(1, 2);
    g.manage().Gun = 3;
    g.manage().End = true;
    GameObject* fly = g.find("Startgame");
    ASSERT_TRUE(fly);
    float last_y = 0;
    while (g.find("Startgame")) {
        last_y = g.pos(g.find("Startgame")).y;
        g.frames(1);
    }
    GameObject* ship = g.find("Player");
    ASSERT_TRUE(ship);
    EXPECT_LT(last_y, -5.0f) << "still rising one frame before";
    EXPECT_GE(g.pos(ship).y, -5.0f);
    EXPECT_NEAR(g.pos(ship).y, last_y + 4.0f / 60.0f, 1e-4) << "placed where the fly-in was, not at -5";
    EXPECT_EQ(g.count_named("Player"), 1u);
    EXPECT_EQ(g.audio.plays_of("tune"), 0u) << "muted: no level music";
    EXPECT_EQ(g.ads.calls.size(), 2u);
    EXPECT_EQ(g.ads.calls[0], "load_interstitial");
    EXPECT_EQ(g.ads.calls[1], "hide_banner");
}

TEST(Startgame, StartingAtOrAboveTheLineHandsOverInTheFirstFrameAndResetsTheLevel) {
    auto files = mini_game_files();
    files["scenes/Play.json"]["objects"][2]["position"] = json::array({1.5, -5, -5});
    TempContent c(files);
    Game g(c.db());
    g.boot();
    g.frames(1);
    g.manage().Gun = 3;
    g.manage().End = true;
    g.engine().load_scene("Play");
    g.frames(2);  // load, then the fly-in's first frame
    ASSERT_TRUE(g.find("Player"));
    EXPECT_NEAR(g.pos(g.find("Player")).x, 1.5f, 1e-5);
    EXPECT_EQ(g.manage().Gun, 1);
    EXPECT_FALSE(g.manage().End);
    EXPECT_EQ(g.audio.plays_of("tune"), 1u);
}

TEST(Barlife, ResetsLifeAndScoreAndShowsThemPlainly) {
    TempContent c(mini_game_files());
    Game g(c.db());
    g.start_level(1, 1);
    g.frames(1);
    EXPECT_EQ(g.manage().Life, 100);
    EXPECT_EQ(g.manage().Score, 0);
    EXPECT_EQ(g.find("Score")->text->text, "SCORE : 0");
    g.manage().Score = 12345;
    g.manage().Life = -20;
    auto* bar = game::find_barlife();
    bar->ShowScore();
    bar->Showbarlife();
    EXPECT_EQ(g.find("Score")->text->text, "SCORE : 12345");
    EXPECT_FLOAT_EQ(g.find("Barlife")->slider->value, -0.2f) << "an overshooting hit shows an empty bar";
}

TEST(Audiopitch, MusicHoldsWhilePausedAndPlaysOnAtFullSpeed) {
    TempContent c(mini_game_files());
    Game g(c.db());
    g.start_level(1, 1);
    g.frames(1);
    AudioSource* music = g.find("Levelaudio")->audio ? &*g.find("Levelaudio")->audio : nullptr;
    ASSERT_TRUE(music);
    g.engine().set_time_scale(0);
    g.frames(1);
    EXPECT_EQ(music->pitch, 0.0f);
    g.engine().set_time_scale(0.5f);
    g.frames(1);
    EXPECT_EQ(music->pitch, 0.0f) << "other time scales leave the pitch alone";
    g.engine().set_time_scale(1);
    g.frames(1);
    EXPECT_EQ(music->pitch, 1.0f);
}

TEST(Destroygameabjects, LivesItsTimeAndStaysSilentWhenMuted) {
    for (int sound : {0, 1}) {
        TempContent c(mini_game_files({}, {{"Sound", sound}}));
        Game g(c.db());
        g.start_level(1, 1);
        spawn(TemplateRef{g.engine().content().template_id("fx/Boom")}, {0, 0, 0});
        g.frames(1);
        EXPECT_EQ(g.audio.plays_of("boom"), sound == 0 ? 1u : 0u);
        g.seconds(0.45);
        EXPECT_TRUE(g.find("Boom"));
        g.seconds(0.1);
        EXPECT_FALSE(g.find("Boom"));
    }
}
