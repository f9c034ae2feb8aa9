#pragma once
#include <cstdint>
#include <vector>
#include "engine/core/math.h"
#include "engine/core/name.h"
#include "engine/services/platform.h"

namespace app {

class Session;

/// A built-in pilot that plays through the same drag input a finger would: it presses on the
/// drag target once the ship is there, then slides the pointer no faster than a finger can,
/// dodging what would hit the ship, lining up under enemies and picking up what falls.
/// It only looks at the scene (positions, tags, colliders) and never writes game state; with
/// no clock or randomness of its own, a seeded run plays the same every time.
class Autopilot {
public:
    explicit Autopilot(Session& s);
    /// Adds this frame's pointer events.
    void steer(std::vector<engine::InputEvent>& events);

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

    void release(std::vector<engine::InputEvent>& events);
    void look();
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
    std::vector<Threat> threats_, near_;
    std::vector<Pickup> pickups_;
    std::vector<Foe> foes_;

    engine::NameId enemy_, bullet1_, bullet2_, rocket_, laser_, gun_, star_, rocket_pickup_, life_pickup_;
};

}  // namespace app
