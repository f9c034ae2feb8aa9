#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// A straight bullet of either side: flies on its heading `Rotate`, flashes at spawn, at a
/// hit and at the field limits, and is consumed by the opposing side.
class Movebullets : public engine::Behaviour {
public:
    bool Playerbullet = false;
    bool Enemybullet = false;
    float Speed = 0;
private:
    // Right after the speed: a pooled behaviour begins on a cache line, so the step reads one.
    engine::Vec2 direction_{1, 0};  // the heading never changes after start, so its sine and cosine are kept
public:
    engine::TemplateRef Fire;
    float Rotate = 0;

    void fields(engine::Fields& f) override {
        f("Playerbullet", Playerbullet); f("Enemybullet", Enemybullet);
        f("Speed", Speed); f("Fire", Fire); f("Rotate", Rotate);
    }
    void start() override;
    void update() override;
    void on_trigger_begin(engine::GameObject& other) override;

private:
    void consumed();
    bool sound_on() const;
    // The state object and the hit sound, found once at start. Plain handles rather than
    // references: storms hold thousands of bullets, and at this size each one's pooled cell
    // is a single cache line.
    engine::Handle manage_, collision_audio_;
};

}  // namespace game
