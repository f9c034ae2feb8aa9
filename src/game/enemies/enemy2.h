#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;
class Barlife;

/// A side raider's gun and body: one gun on a designer beat, hits and flash as the formation
/// gunner, a death that pays score. It never moves the object; `MoveEnemy2` does that.
class Enemy2 : public engine::Behaviour {
public:
    engine::TemplateRef Bullet;
    engine::ObjectRef target;  ///< the muzzle point
    int Life = 1;
    int Collision = 0;
    engine::TemplateRef Fire;
    engine::Ref<game::Manage> Manage;
    engine::SpriteRenderer* Spr = nullptr;
    int Score = 0;
    float timer = 0;
    float Randomshot = 0;
    float Shottime = 3;
    engine::Ref<game::Barlife> Showscore;

    void fields(engine::Fields& f) override {
        f("Bullet", Bullet); f("target", target); f("Life", Life); f("Fire", Fire);
        f("Score", Score); f("Shottime", Shottime);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

private:
    engine::Routine changecolor();
};

}  // namespace game
