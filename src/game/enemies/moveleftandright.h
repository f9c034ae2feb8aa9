#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// Falls steadily while swaying left and right around its starting x.
class Moveleftandright : public engine::Behaviour {
public:
    float Speed = 3;
    float SpeedDown = 2;
    bool Left = false;
    bool Right = false;
    float SpeedRight = 0;
    float SpeedLeft = 0;
    float PositionX = 0;
    float Return = 2;

    void fields(engine::Fields& f) override {
        f("Speed", Speed); f("SpeedDown", SpeedDown); f("Left", Left); f("Right", Right); f("Return", Return);
    }
    void start() override;
    void update() override;
};

}  // namespace game
