#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// Short-lived effects: optionally plays its sound once, and removes itself after
/// `Destroythis` seconds of game time.
class Destroygameabjects : public engine::Behaviour {
public:
    float Destroythis = 1;
    bool Sound = false;
    engine::AudioSource* Audio = nullptr;
    engine::Ref<game::Manage> Manage;

    void fields(engine::Fields& f) override { f("Destroythis", Destroythis); f("Sound", Sound); }
    void operations(engine::Operations& o) override { o("Dest", [this] { begin(Dest()); }); }
    void start() override;

private:
    engine::Routine Dest();
};

}  // namespace game
