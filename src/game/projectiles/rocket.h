#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// A homing rocket of either side: picks its target at launch and turns its nose to it at
/// once, boosts by 10 after 0.6 s, and explodes on the opposing side or when its time is up.
/// After the boost a player rocket keeps homing; an enemy rocket flies straight on.
class Rocket : public engine::Behaviour {
public:
    float Speed = 0;
    bool Playerrocket = false;
    bool enemyrocket = false;
    engine::ObjectRef Target;
    bool Direction = false;
    float Blasttime = 3;
    engine::TemplateRef LastFire;
    engine::TemplateRef firstfire;
    engine::AudioSource* Audio = nullptr;
    engine::CompRef<engine::AudioSource> Audio2;
    engine::Ref<game::Manage> Manage;

    void fields(engine::Fields& f) override {
        f("Speed", Speed); f("Playerrocket", Playerrocket); f("enemyrocket", enemyrocket);
        f("Blasttime", Blasttime); f("LastFire", LastFire); f("firstfire", firstfire);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

    /// Points the nose (own +x) straight at the target, replacing any other rotation.
    void LookAtTarget(const engine::GameObject& targetTranform);

private:
    bool sound_on() const;
    void explode();
    void boost();
    engine::Routine Dest();
    engine::Routine Changespeed();
    engine::Routine Movedown();
};

}  // namespace game
