#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;
class Barlife;

/// The waypoint flyer: rides three waypoints of the "Play" scene in turn (the left or the
/// right set, by the side it enters on), then eases towards one of four exits. One gun on a
/// fixed beat, hits and flash as the formation gunner; it pays on death but has no box.
class MoveEnemy1 : public engine::Behaviour {
public:
    engine::TemplateRef Bullet;
    engine::ObjectRef target;  ///< the muzzle point, a child of the flyer
    int Life = 1;
    int Collision = 0;
    engine::TemplateRef Fire;
    static constexpr size_t kWaypointSlots = 10;
    /// Slots 0-2 left path, 3-5 right path, 6-9 exits. Made full size with the prototype, so
    /// the pooled copies already have room and a spawn's start fills them without growing.
    std::vector<engine::ObjectRef> Targetposition = std::vector<engine::ObjectRef>(kWaypointSlots);
    bool Moveout = false;
    engine::Ref<game::Manage> Manage;
    int direction = 0;  ///< slot of the current waypoint; kept from the designer only at x = 0
    engine::SpriteRenderer* Spr = nullptr;
    int Score = 0;
    float timer = 0;
    float Randomshot = 0;
    engine::Ref<game::Barlife> Showscore;

    void fields(engine::Fields& f) override {
        f("Bullet", Bullet); f("target", target); f("Life", Life); f("Fire", Fire);
        f("Targetposition", Targetposition); f("direction", direction); f("Score", Score);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

private:
    engine::GameObject* waypoint() const;
    engine::Routine Changeparent1();
    engine::Routine Changeparent2();
    engine::Routine Changeparent3();
    engine::Routine Changeparent4();
    engine::Routine Changeparent5();
    engine::Routine changecolor();
};

}  // namespace game
