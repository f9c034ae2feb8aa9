// The real flyer and raider templates in the real "Play" scene, sent as the level director
// sends a wave: eight clones, one every half second, from a wave point. They must come into
// view, keep clear of the ship's part of the field while they fight, and be gone after.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include "../support/game_fixture.h"
#include "game/enemies/moveenemy1.h"
#include "game/enemies/moveenemy2.h"

using namespace testing_support;
using namespace engine;

namespace {

constexpr Vec3 kFromLeft{-6, -2, 0}, kFromRight{6, -2, 0}, kFromTop{0, 11, 0};

// A waved enemy and the game time of its start step.
struct Waved {
    ObjectRef ref;
    double started;
};

// The real level with its director, box and pickups cleared away and the ship parked out of
// play (inactive: it neither fires nor is touched nor aimed at), so only the waves act.
struct WaveField {
    WaveField() {
        g.start_level(1, 1);
        for (int i = 0; i < 600 && !g.find("Player"); ++i) g.frames(1);
        g.frames(1);
        for (const char* name : {"Managelevel", "Box"})
            if (GameObject* o = g.find(name)) destroy(*o);
        for (const char* tag : {"Gun", "Star", "Rocket", "Life"}) {
            std::vector<GameObject*> found;
            find_all_with_tag(tag, found);
            for (GameObject* o : found) destroy(*o);
        }
        set_active(*g.find("Player"), false);
        g.frames(1);
    }
    // One frame; every eighth of the first four seconds it sends the next clone of each wave.
    void frame(const std::vector<std::pair<std::string, Vec3>>& waves) {
        ++frames;
        if (frames % 30 == 0 && frames <= 240) {
            for (auto& [t, at] : waves) {
                Waved w{{}, t_now()};  // its start step runs in the frame below
                GameObject* o = spawn(TemplateRef{g.engine().content().template_id(t)}, at);
                // Of a carrier, the enemy is its one child.
                if (!o->get<game::MoveEnemy1>() && !o->get<game::MoveEnemy2>()) o = g.world().get(o->children.front());
                w.ref.set(o);
                waved.push_back(w);
            }
        }
        g.frames(1);
    }
    double t_now() const { return frames / 60.0; }
    size_t alive() const {
        return size_t(std::count_if(waved.begin(), waved.end(), [](const Waved& w) { return w.ref.get() != nullptr; }));
    }
    Game g;
    std::vector<Waved> waved;
    int frames = 0;
};

}  // namespace

TEST(FlyerWaves, FlyersSwingInCircleOnTheFarSideAndLeave) {
    for (const char* tmpl : {"flyers/Flyer", "flyers/Flyer2", "flyers/Flyer3"}) {
        SCOPED_TRACE(tmpl);
        WaveField w;
        const std::vector<std::pair<std::string, Vec3>> waves = {{tmpl, kFromLeft}, {tmpl, kFromRight}};
        Vec3 ring[2] = {w.g.pos(w.g.find("Targetposition10")), w.g.pos(w.g.find("Targetposition6"))};
        float lowest = 10, widest = 0;
        bool ring_checked = false;
        while (w.t_now() < 4 + 15.7 + 8) {
            w.frame(waves);
            for (size_t i = 0; i < w.waved.size(); ++i) {
                GameObject* o = w.waved[i].ref.get();
                if (!o) continue;
                double age = w.t_now() - w.waved[i].started;
                if (age < 1.0 || o->get<game::MoveEnemy1>()->Moveout) continue;
                Vec3 p = w.g.pos(o);
                lowest = std::min(lowest, p.y);
                widest = std::max(widest, std::fabs(p.x));
                ASSERT_LE(p.y, 3.2f) << "below the formations' rows";
            }
            // With the last clone on its third waypoint and the first not yet gone, each wave
            // is a ring of eight, evenly spaced round its pivot.
            if (!ring_checked && w.t_now() >= 4 + 8.7 + 0.5) {
                ring_checked = true;
                for (int side = 0; side < 2; ++side) {
                    std::vector<Vec3> at;
                    for (size_t i = size_t(side); i < w.waved.size(); i += 2) at.push_back(w.g.pos(w.waved[i].ref.get()));
                    ASSERT_EQ(at.size(), 8u);
                    for (size_t a = 0; a < at.size(); ++a) {
                        EXPECT_NEAR(length(Vec2{at[a].x - ring[side].x, at[a].y - ring[side].y}), 2.0f, 0.05f);
                        for (size_t b = a + 1; b < at.size(); ++b)
                            EXPECT_GT(length(Vec2{at[a].x - at[b].x, at[a].y - at[b].y}), 1.4f);
                    }
                }
            }
        }
        EXPECT_TRUE(ring_checked);
        EXPECT_GE(lowest, -3.2f) << "the ship's part of the field is left to it until they dive out";
        EXPECT_LE(widest, 4.8f) << "always in view";
        EXPECT_EQ(w.waved.size(), 16u);
        EXPECT_EQ(w.alive(), 0u) << "every one has dived out through an exit and been cleared";
        EXPECT_EQ(w.g.manage().Score, 0);
    }
}

TEST(FlyerWaves, RaidersRoamTheUpperFieldFromAnyWavePointAndLeave) {
    const std::pair<const char*, Vec3> kinds[] = {
        {"flyers/Raider", kFromLeft},      {"flyers/Raider2", kFromRight},    {"flyers/Raider3", kFromLeft},
        {"flyers/Raider", kFromTop},       {"flyers/RaiderDrop", kFromTop},   {"flyers/RaiderDrop2", kFromTop},
        {"flyers/RaiderDrop3", kFromTop},
    };
    for (auto& [tmpl, at] : kinds) {
        SCOPED_TRACE(testing::Message() << tmpl << " from " << at.x << ", " << at.y);
        WaveField w;
        float lowest = 10, highest = -10, widest = 0, leave_after = 0;
        while (w.t_now() < 40) {
            w.frame({{tmpl, at}});
            for (const Waved& r : w.waved) {
                GameObject* o = r.ref.get();
                if (!o) continue;
                auto& m = *o->get<game::MoveEnemy2>();
                leave_after = std::max(leave_after, m.Timetomoveout);
                // Judged from three seconds after it breaks away until it starts to leave.
                if (w.t_now() - r.started < m.Timetomove + 3 || m.Moveout) continue;
                Vec3 p = w.g.pos(o);
                lowest = std::min(lowest, p.y);
                highest = std::max(highest, p.y);
                widest = std::max(widest, std::fabs(p.x));
            }
        }
        EXPECT_LT(leave_after + 4 + 6, 40) << "the run is long enough to see them leave";
        EXPECT_GE(lowest, -3.2f);
        EXPECT_LE(highest, 7.5f) << "low enough to fire";
        EXPECT_LE(widest, 5.0f);
        EXPECT_EQ(w.waved.size(), 8u);
        EXPECT_EQ(w.alive(), 0u) << "every one has left through an exit and been cleared";
        EXPECT_EQ(w.g.count_named("RaiderDrop"), 0u) << "the carriers are gone too";
        EXPECT_EQ(w.g.manage().Score, 0);
    }
}
