#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;
class Barlife;
class Enemybox;

/// The second boss: turns one or two guns to the ship, alternates paired-bullet barrages
/// and a laser beam at random, and fires a bullet shotgun in the gap before the next
/// attack. Hits, death chain and report are the first boss's.
class Giant2 : public engine::Behaviour {
public:
    engine::ObjectRef Gun;
    engine::ObjectRef Gun2;  ///< optional: without it the shotgun fires from one muzzle
    engine::TemplateRef Bullet;
    engine::TemplateRef Bullet2;
    engine::TemplateRef Laser;
    std::vector<engine::ObjectRef> targets;  ///< 0 laser; 1, 2 barrage; 3 and 5 shotgun
    int Life = 100;
    int Collision = 0;
    engine::TemplateRef Fire;
    engine::TemplateRef Fire2;
    int Score = 0;
    engine::SpriteRenderer* Spr = nullptr;
    float timer = 0;
    float Shottime = 4;
    float Randomshot = 0;
    engine::Ref<game::Enemybox> Enemybox;
    engine::ObjectRef Mymanage;
    engine::Ref<game::Manage> Manage;
    bool barrage = false;
    bool ShotLaser = false;
    float Timer2 = 0;
    float Timer3 = 0;
    float barragetime = 0;
    engine::ObjectRef Myparents;
    int Once = 0;
    engine::Ref<game::Barlife> Showscore;
    bool Onceshot = false;
    engine::ObjectRef Output;
    bool Shotgun = false;
    float Shotguntimer = 0;

    void fields(engine::Fields& f) override {
        f("Gun", Gun); f("Gun2", Gun2); f("Bullet", Bullet); f("Bullet2", Bullet2); f("Laser", Laser);
        f("targets", targets); f("Life", Life); f("Fire", Fire); f("Fire2", Fire2); f("Score", Score);
        f("Shottime", Shottime); f("Mymanage", Mymanage); f("Myparents", Myparents); f("Once", Once);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

    void LookAtTarget(const engine::GameObject& targetTranform);

private:
    engine::Routine changecolor();
    engine::Routine instantiatefire1();
    engine::Routine instantiatefire2();
    engine::Routine instantiatefire3();
    engine::Routine instantiatefire4();
};

}  // namespace game
