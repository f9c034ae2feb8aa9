#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// The star spread: rises for a quarter second, then bursts into its five bullets; touching
/// an enemy first makes it burst there and then.
class Starbullet : public engine::Behaviour {
public:
    float Speed = 0;
    engine::TemplateRef Fire;
    std::vector<engine::TemplateRef> Bullet;  ///< 5 slots, spawned in order
    engine::ObjectRef Output;
    engine::AudioSource* Audio = nullptr;
    engine::Ref<game::Manage> Manage;

    void fields(engine::Fields& f) override { f("Speed", Speed); f("Fire", Fire); f("Bullet", Bullet); }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

private:
    void burst();
    engine::Routine bullets();
};

}  // namespace game
