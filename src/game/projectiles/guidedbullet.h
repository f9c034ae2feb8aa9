#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// An aimed shot: an enemy one turns once, at spawn, to face the ship and then flies straight
/// on; it never follows the ship afterwards. Flashes at spawn and at a hit, and vanishes
/// without an effect at the field limits.
class Guidedbullet : public engine::Behaviour {
public:
    engine::TemplateRef firstfire;
    engine::TemplateRef Lastfire;
    float Speed = 0;
    engine::ObjectRef Target;  ///< the ship it aimed at; only read in the start step
    bool enemybullet = false;
    bool playerbullet = false;
    engine::AudioSource* Audio = nullptr;
    engine::Ref<game::Manage> Manage;

    void fields(engine::Fields& f) override {
        f("firstfire", firstfire); f("Lastfire", Lastfire); f("Speed", Speed);
        f("enemybullet", enemybullet); f("playerbullet", playerbullet);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

    /// Points the nose (own +x) straight at the target, replacing any other rotation.
    void LookAtTarget(const engine::GameObject& targetTranform);

private:
    void hit();
    engine::Vec2 direction_{1, 0};  // the heading is fixed once started, so its sine and cosine are kept
};

}  // namespace game
