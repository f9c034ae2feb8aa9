#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// Falls steadily; as a pickup (`Score`) it vanishes in a flash when the ship touches it.
/// What the pickup gives is the ship's business, by the pickup's tag.
class Movedown : public engine::Behaviour {
public:
    float Speed = 2;
    bool Score = false;
    engine::TemplateRef Particle;

    void fields(engine::Fields& f) override { f("Speed", Speed); f("Score", Score); f("Particle", Particle); }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;
};

}  // namespace game
