#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Managelevel;

/// The moving frame of one formation: descends into the field, then sweeps from side to
/// side; counts its enemies out and hands over to the director when they are all gone.
class Enemybox : public engine::Behaviour {
public:
    engine::Ref<game::Managelevel> Managelevel;
    bool Movedown = true;
    bool Left = true;
    bool Right = false;
    float PositionX = 2;
    float SpeedRight = 0;
    float SpeedLeft = 0;
    float Speed = 2;
    int Number = 0;
    int numberofenemies = 0;
    float Speeddown = 3;

    void fields(engine::Fields& f) override {
        f("PositionX", PositionX); f("Speed", Speed);
        f("numberofenemies", numberofenemies); f("Speeddown", Speeddown);
    }
    void start() override;
    void update() override;

    void Checkmyenemy();
};

}  // namespace game
