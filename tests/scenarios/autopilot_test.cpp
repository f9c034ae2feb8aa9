// The autopilot: it plays by dragging as a finger would, dodges, lines up, picks up, and
// a whole level played by it comes to an end.
#include <gtest/gtest.h>
#include <cmath>
#include "app/autopilot.h"
#include "game/player/player.h"
#include "../game/mini_game.h"

using namespace testing_support;
using namespace engine;
using nlohmann::json;

namespace {

// Lets the pilot play a small made-up game, and the real content, one 1/60-second step at a time.
// Most tests go through fly(): steer() fills an event list, the same list goes into the session's
// step, and the returned copy lets a test judge the touch itself. The made-up game adds an enemy
// and a pickup that have colliders but no behaviours, so what moves the ship is the pilot. The
// profile tests then vary the handicaps and measure the delay of a dodge or the scatter of the
// ship.
constexpr float kStep = 1.0f / 60.0f;

/// Runs frames with the pilot's pointer events; returns the events it sent.
std::vector<InputEvent> fly(Game& g, app::Autopilot& pilot, int frames) {
    std::vector<InputEvent> all, ev;
    for (int i = 0; i < frames; ++i) {
        // steer() gets an empty list each frame, so the step below sees just that frame's events
        // while all keeps the whole run.
        ev.clear();
        pilot.steer(ev);
        all.insert(all.end(), ev.begin(), ev.end());
        g.session().step(kStep, ev);
    }
    return all;
}

std::map<std::string, json> pilot_files() {
    auto f = mini_game_files();
    auto thing = [](const char* name, const char* tag, const char* layer, json collider) {
        return json{{"name", name}, {"tag", tag}, {"layer", layer}, {"collider", collider}};
    };
    f["templates/stand/Foe.json"] = thing("Foe", "Enemy", "enemy", {{"box", json::array({0.9, 0.9})}});
    f["templates/stand/GunPickup.json"] = thing("GunPickup", "Gun", "pickup", {{"circle", 0.38}});
    return f;
}

TemplateRef tmpl(Game& g, const std::string& name) { return {g.engine().content().template_id(name)}; }

}  // namespace

TEST(Autopilot, PressesOnceTheShipIsThereMovesNoFasterThanAFingerAndLetsGoWhenItIsGone) {
    TempContent c(pilot_files());
    Game g(c.db());
    g.start_level(1, 1);
    app::Autopilot pilot(g.session());
    std::vector<InputEvent> ev = fly(g, pilot, 1);
    EXPECT_TRUE(ev.empty()) << "no ship yet: no touch";
    GameObject* ship = nullptr;
    // The events of these frames are thrown away, so the loop has to stop on the very frame the
    // ship appears: the press must fall in the 180 frames kept below, where it is expected first.
    for (int i = 0; i < 600 && !ship; ++i) { fly(g, pilot, 1); ship = g.find("Player"); }
    ASSERT_TRUE(ship);
    spawn(tmpl(g, "stand/Foe"), {3.5f, 4, 0});  // something to line up under, far to the right
    ev = fly(g, pilot, 180);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front().kind, InputEvent::Kind::PointerDown);
    EXPECT_TRUE(g.manage().Move);
    Camera& cam = g.engine().camera();
    // Starting from the press itself makes the first distance zero; after that each event is
    // measured against the one before it.
    Vec2 last = cam.screen_to_world(ev.front().pos);
    for (const InputEvent& e : ev) {
        ASSERT_NE(e.kind, InputEvent::Kind::PointerUp);
        EXPECT_GE(e.pos.x, 0); EXPECT_LE(e.pos.x, kLogicalWidth);
        EXPECT_GE(e.pos.y, 0); EXPECT_LE(e.pos.y, kLogicalHeight);
        Vec2 w = cam.screen_to_world(e.pos);
        // The bound is one frame's travel in world units, plus a little for rounding. A
        // finger_speed of 30, say, would allow 30 / 60 = 0.5 between two events.
        EXPECT_LE(length(w - last), pilot.finger_speed * kStep + 1e-3f);
        last = w;
    }
    EXPECT_NEAR(g.pos(ship).x, 3.5f, 0.3f) << "lined up under the enemy";
    EXPECT_LT(g.pos(ship).y, 0) << "and stayed low";

    destroy(*ship);
    ev = fly(g, pilot, 2);
    // Two frames but one event: the pilot lifts once and does not repeat it while there is no
    // ship.
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, InputEvent::Kind::PointerUp);
    EXPECT_FALSE(g.manage().Move);
}

TEST(Autopilot, DodgesAStreamAimedAtTheShipThatHitsItWhenNobodySteers) {
    // The run without a pilot is the control. It proves that the same volleys cost life, so full
    // life in the other run is owed to the steering.
    for (bool piloted : {false, true}) {
        TempContent c(pilot_files());
        Game g(c.db());
        GameObject* ship = fly_in(g);
        ASSERT_TRUE(ship);
        app::Autopilot pilot(g.session());
        fly(g, pilot, piloted ? 10 : 0);
        TemplateRef shot = tmpl(g, "shots/Enemy1");
        // Twelve volleys, 15 frames apart, make a stream of three seconds. The ship is looked up
        // before each one because the body reads its position through a plain pointer.
        for (int volley = 0; volley < 12 && g.find("Player"); ++volley) {
            // Each shot is aimed at where the ship is now, so one step aside does not escape the
            // whole stream.
            spawn(shot, {g.pos(ship).x, 6.5f, 0});
            if (piloted) fly(g, pilot, 15);
            else g.frames(15);
        }
        if (piloted) fly(g, pilot, 90);
        else g.frames(90);
        if (piloted) EXPECT_EQ(g.manage().Life, 100) << "every shot dodged";
        else EXPECT_LT(g.manage().Life, 100) << "the stream does hit a ship that stays put";
    }
}

TEST(Autopilot, FetchesAPickupWhenNothingThreatens) {
    TempContent c(pilot_files());
    Game g(c.db());
    GameObject* ship = fly_in(g);
    ASSERT_TRUE(ship);
    app::Autopilot pilot(g.session());
    spawn(tmpl(g, "stand/GunPickup"), {-3.5f, -6, 0});
    fly(g, pilot, 120);
    EXPECT_TRUE(ship->get<game::Player>()->barrage);
    EXPECT_EQ(g.manage().Gun, 2);
}

TEST(Autopilot, PlaysLevelOneToAnEndTheSameWayEachTime) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        Game g(real_content(), 1);
        g.start_level(1, 1);
        app::Autopilot pilot(g.session());
        // At most 36000 frames. Flying one at a time ends the loop on the frame that decides the
        // level, so both runs are reported at the same point.
        for (int i = 0; i < 600 * 60 && g.session().outcome() == "running"; ++i) fly(g, pilot, 1);
        std::string outcome = g.session().outcome();
        ASSERT_NE(outcome, "running") << "decided within ten minutes";
        EXPECT_GT(g.manage().Score, 0);
        // Either ending is accepted; the stored unlock and gems are checked just for a win.
        if (outcome == "won") {
            fly(g, pilot, 1);  // settings are written at the end of a frame
            EXPECT_EQ(g.settings->get("Lock", 0), 2);
            EXPECT_EQ(g.settings->get("Gem", 0), 25);
        }
        std::string report = g.session().report();
        // The reports are compared as whole text, so a difference in any reported value fails the
        // second run.
        if (run == 0) first = report;
        else EXPECT_EQ(report, first) << "same seed, same game";
    }
}

// The pilot profiles. Each of the human's handicaps is shown on its own, against a pilot that
// differs from it in that one value.

namespace {

app::PilotProfile profile(float reaction, float delay, float noise) {
    // Whatever is not set here keeps the profile's defaults, so two profiles made by this function
    // differ in these three values alone.
    app::PilotProfile p;
    p.reaction = reaction;
    p.delay = delay;
    p.aim_noise = noise;
    return p;
}

/// Seconds from a shot appearing above the resting ship to the pilot's first move away.
double first_move_after_a_shot(const app::PilotProfile& p) {
    TempContent c(pilot_files());
    Game g(c.db());
    GameObject* ship = fly_in(g);
    app::Autopilot pilot(g.session(), p);
    fly(g, pilot, 120);  // pressed, and settled at home
    spawn(tmpl(g, "shots/Enemy1"), {g.pos(ship).x, g.pos(ship).y + 5, 0});
    // A negative x means that no move has been seen yet. The first move only sets the reference; a
    // later one that differs from it counts as the dodge.
    Vec2 last{-1, -1};
    for (int frame = 0; frame < 60; ++frame) {
        for (const InputEvent& e : fly(g, pilot, 1)) {
            if (e.kind != InputEvent::Kind::PointerMove) continue;
            // Moves that repeat the same spot are passed over. A dodge first seen in frame 12
            // returns 12 / 60 = 0.2 seconds.
            if (last.x >= 0 && length(e.pos - last) > 0.01f) return frame / 60.0;
            last = e.pos;
        }
    }
    // No dodge within 60 frames. The callers assert a result of at least 0, so this fails there.
    return -1;
}

}  // namespace

TEST(PilotProfiles, APerceptionDelayHoldsBackEveryReactionByThatMuch) {
    double prompt = first_move_after_a_shot(profile(0, 0, 0));
    double late = first_move_after_a_shot(profile(0, 0.2f, 0));
    ASSERT_GE(prompt, 0) << "the shot is dodged";
    ASSERT_GE(late, 0) << "late, but dodged";
    // Subtracting cancels the time that even the prompt pilot needs. The delay is 12 frames, and
    // two frames either way are allowed.
    EXPECT_NEAR(late - prompt, 0.2, 2 / 60.0) << "moved after " << prompt << " s and " << late << " s";
}

TEST(PilotProfiles, AimNoiseScattersTheShipAroundWhereThePilotMeansItAndTheHumanLiftsNowAndThen) {
    app::PilotProfile human;
    ASSERT_TRUE(app::find_pilot_profile("human", human));
    app::PilotProfile expert;
    ASSERT_TRUE(app::find_pilot_profile("expert", expert));
    app::PilotProfile unknown;
    EXPECT_FALSE(app::find_pilot_profile("ace", unknown));
    struct Case { const char* name; app::PilotProfile p; float min_spread, max_spread; bool lifts; };
    // The lower bounds matter as much as the upper ones: a noisy pilot with a spread under 0.1
    // would show that its noise hardly reaches the ship.
    const Case cases[] = {
        {"expert", expert, 0, 0.02f, false},
        {"noise alone", profile(0.5f, 0, 0.25f), 0.1f, 0.45f, false},
        {"human", human, 0.1f, 0.45f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempContent c(pilot_files());
        Game g(c.db());
        GameObject* ship = fly_in(g);
        app::Autopilot pilot(g.session(), k.p, 7);
        spawn(tmpl(g, "stand/Foe"), {1.5f, 4, 0});  // it lines up under this, at x 1.5
        // Three seconds to press and get under the enemy, so the way there does not count as
        // scatter.
        fly(g, pilot, 180);
        double sum2 = 0;
        int n = 0, lifts = 0;
        for (int i = 0; i < 60 * 40; ++i) {
            for (const InputEvent& e : fly(g, pilot, 1)) lifts += e.kind == InputEvent::Kind::PointerUp;
            Vec3 p = g.pos(ship);
            sum2 += (p.x - 1.5f) * (p.x - 1.5f);
            ++n;
        }
        // Root mean square distance from x 1.5, not from the ship's own average, so a steady
        // offset counts too. Half the frames 0.3 off and half exact would give about 0.21.
        float spread = float(std::sqrt(sum2 / n));
        EXPECT_GE(spread, k.min_spread);
        EXPECT_LE(spread, k.max_spread);
        EXPECT_EQ(lifts > 0, k.lifts) << lifts << " lifts";
        ASSERT_TRUE(g.find("Player"));
    }
}
