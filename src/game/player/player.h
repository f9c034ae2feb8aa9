#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;
class Barlife;

/// The playable ship: fires on its own by gun level or power-up, follows the drag target,
/// takes hits and pickups, dies into the lose menu, and climbs away after a win.
class Player : public engine::Behaviour {
public:
    engine::TemplateRef Myrocket;
    engine::TemplateRef Starbullet;
    std::vector<engine::TemplateRef> Bullet;     ///< 3 slots
    engine::Ref<game::Manage> Manage;
    engine::ObjectRef Targetposition;
    float Speed = 10;
    float Damage1 = 5;
    float Damage2 = 10;
    float Shottime = 0.2f;
    engine::SpriteRenderer* Mysprite = nullptr;
    std::vector<engine::SpriteRef> Playersprite; ///< 0 level flight, 1 banked
    std::vector<engine::ObjectRef> Targets;      ///< 3 muzzle points
    float Timer = 0;
    engine::Ref<game::Barlife> Barlife;
    engine::TemplateRef Fire;
    bool Star = false;
    bool Rocket = false;
    bool barrage = false;
    float ScoreTimer = 0;
    engine::SpriteRenderer* Spr = nullptr;
    bool Collision = false;
    bool Moveup = false;
    bool Once = false;

    void fields(engine::Fields& f) override {
        f("Myrocket", Myrocket); f("Starbullet", Starbullet); f("Bullet", Bullet); f("Speed", Speed);
        f("Damage1", Damage1); f("Damage2", Damage2); f("Shottime", Shottime);
        f("Playersprite", Playersprite); f("Targets", Targets); f("Fire", Fire);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;
    void on_trigger_stay(engine::GameObject& other) override;
    void on_trigger_end(engine::GameObject& other) override;

private:
    void fire_volley();
    void spawn_at_muzzle(engine::TemplateRef t, size_t muzzle, float dx = 0);
    void set_sprite(size_t i);
    void hit_flash();
    void death_test();
    void show_life();
    engine::Routine Changecolor();
};

}  // namespace game
