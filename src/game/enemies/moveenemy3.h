#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// Falls straight; on first reaching y <= 2.2 cuts diagonally towards the centre line for
/// `Timer` seconds, then falls straight on.
class Moveenemy3 : public engine::Behaviour {
public:
    float Speed = 3;
    float Timer = 1;
    bool Moveright = false;
    bool Moveleft = false;
    bool Once = false;

    void fields(engine::Fields& f) override { f("Speed", Speed); f("Timer", Timer); }
    void start() override;
    void update() override;

private:
    engine::Routine Movedown();
};

}  // namespace game
