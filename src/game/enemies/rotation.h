#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// Spins about the screen's normal; children travel round with it.
class Rotation : public engine::Behaviour {
public:
    float Speed = 90;  ///< degrees per second

    void fields(engine::Fields& f) override { f("Speed", Speed); }
    void update() override;
};

}  // namespace game
