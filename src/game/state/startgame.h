#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// The fly-in that opens every level: rises to y = -5, then hands over to the level's
/// director and the chosen ship and removes itself.
class Startgame : public engine::Behaviour {
public:
    float Speed = 3;
    std::vector<engine::SpriteRef> Sprite;          ///< by ship number 1 to 5
    engine::Ref<game::Manage> Manage;
    engine::SpriteRenderer* Spr = nullptr;
    std::vector<engine::TemplateRef> Players;       ///< by ship number 1 to 5
    engine::ObjectRef Output;
    std::vector<engine::TemplateRef> Managelevel;   ///< by level number 1 to 30
    std::vector<engine::ObjectRef> Fireparticle;    ///< by ship number 1 to 5

    void fields(engine::Fields& f) override {
        f("Speed", Speed); f("Sprite", Sprite); f("Players", Players);
        f("Managelevel", Managelevel); f("Fireparticle", Fireparticle);
    }
    void start() override;
    void update() override;
};

}  // namespace game
