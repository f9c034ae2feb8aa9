#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;
class Barlife;
class Enemybox;

/// The first boss: leaves its box, then alternates bullet barrages and rocket salvos at
/// random while the ship is there; dies in a chain of explosions and only then pays and
/// reports to its box. It never moves itself: a mover on the same object does that.
class Giant1 : public engine::Behaviour {
public:
    engine::TemplateRef Bullet;
    engine::TemplateRef Rocket;
    std::vector<engine::ObjectRef> targets;  ///< 0 barrage; 1, 2 launchers below; 3, 4 level or above
    int Life = 100;
    int Collision = 0;
    engine::TemplateRef Fire;
    engine::TemplateRef Fire2;
    int Score = 0;
    engine::SpriteRenderer* Spr = nullptr;
    float timer = 0;
    float Shottime = 3;
    float Randomshot = 0;
    engine::Ref<game::Enemybox> Enemybox;
    engine::ObjectRef Mymanage;
    engine::Ref<game::Manage> Manage;
    bool barrage = false;
    bool ShotRockets = false;
    float Timer2 = 0;
    float barragetime = 0;
    engine::ObjectRef Myparents;
    int Once = 0;
    engine::Ref<game::Barlife> Showscore;

    void fields(engine::Fields& f) override {
        f("Bullet", Bullet); f("Rocket", Rocket); f("targets", targets); f("Life", Life);
        f("Fire", Fire); f("Fire2", Fire2); f("Score", Score); f("Shottime", Shottime);
        f("Mymanage", Mymanage); f("Myparents", Myparents); f("Once", Once);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

private:
    engine::GameObject* ship() const;
    void fire_rocket(const engine::GameObject& ship);
    engine::Routine changecolor();
    engine::Routine instantiatefire1();
    engine::Routine instantiatefire2();
    engine::Routine instantiatefire3();
    engine::Routine instantiatefire4();
};

}  // namespace game
