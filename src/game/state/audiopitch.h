#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// Holds its audio source while the game is paused (pitch 0) and lets it play on at 1.
class Audiopitch : public engine::Behaviour {
public:
    engine::AudioSource* Audio = nullptr;

    void start() override { Audio = object().component<engine::AudioSource>(); }
    void update() override {
        if (!Audio) return;
        float s = engine::time_scale();
        if (s == 0.0f) Audio->set_pitch(0);
        else if (s == 1.0f) Audio->set_pitch(1);
    }
};

}  // namespace game
