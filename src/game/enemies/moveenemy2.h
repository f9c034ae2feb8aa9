#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// Breaks an object away from its group after a delay and eases it between random roaming
/// waypoints ("Targetposition1" to "Targetposition20"), then, after a second delay, towards
/// a random exit ("Targetposition21" to "Targetposition24"). Moves only its own object.
class MoveEnemy2 : public engine::Behaviour {
public:
    static constexpr size_t kWaypointSlots = 25;
    /// Slots 1-24 by waypoint number; 0 unused. Made full size with the prototype, so the
    /// pooled copies already have room and a spawn's start fills them without growing.
    std::vector<engine::ObjectRef> Targetposition = std::vector<engine::ObjectRef>(kWaypointSlots);
    bool Move = false;
    bool Moveout = false;
    int direction = 0;
    float Timer = 0;
    float Timetomove = 0;     ///< exactly 0: breaks away in the start step
    float Resettimer = 2;
    float Timetomoveout = 10;

    void fields(engine::Fields& f) override {
        f("Targetposition", Targetposition); f("Timetomove", Timetomove);
        f("Resettimer", Resettimer); f("Timetomoveout", Timetomoveout);
    }
    void start() override;
    void update() override;

private:
    void break_away();
    engine::Routine Movenow();
    engine::Routine Moveoutnow();
};

}  // namespace game
