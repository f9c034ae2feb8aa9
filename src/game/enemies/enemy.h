#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;
class Barlife;
class Enemybox;

/// The formation gunner: fires one of six patterns on a timer once low enough, takes hits
/// from the ship and its shots, and pays and reports to its box when it dies. Wave enemies
/// carry it too, with no box to report to.
class Enemy : public engine::Behaviour {
public:
    engine::TemplateRef Laser;
    engine::TemplateRef Bullet;
    engine::TemplateRef Bullet2;
    engine::TemplateRef Bullet3;
    std::vector<engine::ObjectRef> targets;  ///< muzzle points; 0 always, 1 and 2 for two and three guns
    bool Randomfire = false;
    int Life = 1;
    int Collision = 0;
    engine::TemplateRef Fire;
    int Score = 0;
    engine::SpriteRenderer* Spr = nullptr;
    float timer = 0;
    float Shottime = 3;
    float Randomshot = 0;
    engine::Ref<game::Enemybox> Enemybox;
    engine::ObjectRef Mymanage;
    engine::Ref<game::Manage> Manage;
    bool barrage = false;
    float Timer2 = 0;
    float Barragetime = 0;
    int Once = 0;
    engine::Ref<game::Barlife> Showscore;
    engine::ObjectRef Output;

    void fields(engine::Fields& f) override {
        f("Laser", Laser); f("Bullet", Bullet); f("Bullet2", Bullet2); f("Bullet3", Bullet3);
        f("targets", targets); f("Randomfire", Randomfire); f("Life", Life); f("Fire", Fire);
        f("Score", Score); f("Shottime", Shottime); f("Mymanage", Mymanage); f("Once", Once);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

private:
    void fire();
    engine::GameObject* spawn_at(engine::TemplateRef t, size_t muzzle, engine::Vec2 jitter = {});
    void report();
    engine::Routine Shot2();
    engine::Routine changecolor();
    bool reported_ = false;  ///< this gunner's box slot has been emptied
};

}  // namespace game
