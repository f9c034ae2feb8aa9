#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// Scenery that drifts down the screen and wraps, for a sense of flight: two copies of a
/// tiling layer, `Span` apart, each moving `Speed` units per second of game time (so it
/// stands still while the game is paused).
class Backdrop : public engine::Behaviour {
public:
    float Speed = 0.6f;
    float Span = 18.2f;   ///< height of one tile; a copy below the screen jumps up by two
    float Bottom = -1;    ///< y at which a copy is a whole tile below the view's centre

    void fields(engine::Fields& f) override { f("Speed", Speed); f("Span", Span); f("Bottom", Bottom); }
    void update() override {
        engine::GameObject& self = object();
        engine::translate(self, {0, -Speed * engine::dt(), 0});
        engine::Vec3 p = engine::position(self);
        if (p.y <= Bottom - Span) engine::set_position(self, {p.x, p.y + 2 * Span, p.z});
    }
};

}  // namespace game
