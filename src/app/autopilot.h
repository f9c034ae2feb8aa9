#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>
#include "engine/core/math.h"
#include "engine/core/name.h"
#include "engine/services/platform.h"

namespace app {

class Session;

/// How a pilot perceives and moves. `expert` reads exact positions every frame once a thing
/// has been in sight a moment; `human` sees the field a little late all the time, aims a
/// little off, moves the finger more slowly and now and then lifts it.
struct PilotProfile {
    const char* name = "expert";
    /// Fastest the pointer moves, in world units per second of game time.
    float finger_speed = 10;
    /// A threat is noticed only once it has been in sight this long (seconds of game time).
    float reaction = 0.5f;
    /// Everything is seen as it was this long ago (seconds of game time; at most 0.5).
    float delay = 0;
    /// Typical distance between where the pilot means to put the ship and where it goes.
    float aim_noise = 0;
    /// Mean seconds between lifts of the finger (0 = never), and how long a lift lasts.
    float lift_every = 0;
    float lift_min = 0, lift_max = 0;
};

/// The profile of that name ("expert" or "human"), or false.
bool find_pilot_profile(std::string_view name, PilotProfile& out);
/// The profile names, for messages.
const char* pilot_profile_names();

/// A built-in pilot that plays through the same drag input a finger would: it presses on the
/// drag target once the ship is there, then slides the pointer no faster than a finger can,
/// dodging what would hit the ship, lining up under enemies and picking up what falls.
/// It only looks at the scene (positions, tags, colliders) and never writes game state; its
/// own randomness (aim noise, lifts) comes from a generator of its own seeded with `seed`,
/// so a seeded run plays the same every time and the game's own random draws are untouched.
class Autopilot {
public:
    explicit Autopilot(Session& s, const PilotProfile& profile = {}, uint64_t seed = 1);
    /// Adds this frame's pointer events.
    void steer(std::vector<engine::InputEvent>& events);

    PilotProfile profile;
    /// Fastest the pointer moves, in world units per second of game time.
    float finger_speed = 10;
    /// A threat is noticed only once it has been in sight this long (seconds of game time).
    float reaction = 0.5f;

private:
    /// Something seen this frame, with its motion taken from where it was last frame.
    struct Seen {
        uint64_t seq;
        engine::Vec2 pos;
        double since;  ///< game time it was first seen
    };
    /// A collider to keep away from, as a capsule: centre, half segment, radius.
    struct Threat {
        engine::Vec2 pos, vel, half;
        float radius;
        float weight;
    };
    struct Pickup {
        engine::Vec2 pos, vel;
        float worth;
    };
    struct Foe {
        engine::Vec2 pos, vel;
    };

    /// What was in sight in one frame, kept a while for a pilot who sees late.
    struct Sight {
        double time = -1;
        std::vector<Threat> threats;
        std::vector<Pickup> pickups;
        std::vector<Foe> foes;
    };

    void release(std::vector<engine::InputEvent>& events);
    void look();
    /// The newest sight at least `delay` old (the oldest kept if none is).
    const Sight& seen_late() const;
    /// A uniform float in [-1, 1] from the pilot's own generator.
    float wobble();
    engine::Vec2 noisy(engine::Vec2 aim);
    bool lifting(std::vector<engine::InputEvent>& events);
    engine::Vec2 goal(engine::Vec2 ship) const;
    float danger(engine::Vec2 ship, engine::Vec2 at) const;
    engine::Vec2 plan(engine::Vec2 ship);

    Session& session_;
    bool held_ = false;
    uint64_t ship_key_ = 0;    ///< the ship the finger went down for
    engine::Vec2 pointer_{};   ///< world point under the finger
    engine::Vec2 chosen_{};    ///< last ship position aimed for
    float life_ = 100;

    std::vector<Seen> seen_, seen_before_;
    /// Half a second of sights at 60 frames a second, written round and round.
    std::array<Sight, 32> sights_;
    size_t newest_ = 0;
    const Sight* view_ = nullptr;  ///< the sight this frame's plan works from
    std::vector<Threat> near_;

    uint64_t rng_;
    engine::Vec2 aim_off_{}, aim_off_goal_{};
    double aim_redraw_at_ = 0;
    double lift_at_ = -1;      ///< game time of the next lift
    double lift_until_ = -1;   ///< game time the finger comes down again

    engine::NameId enemy_, bullet1_, bullet2_, rocket_, laser_, gun_, star_, rocket_pickup_, life_pickup_;
};

}  // namespace app
