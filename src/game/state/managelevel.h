#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// The level director: runs the level's stages (one formation box each, plus up to three
/// waves), drops pickups, and ends the level as won after the last box.
class Managelevel : public engine::Behaviour {
public:
    int Level = 0;
    std::vector<engine::TemplateRef> Enemybox;      ///< one per stage, then an empty slot
    std::vector<engine::TemplateRef> Leftenemies;   ///< waves at (6, -2)
    std::vector<engine::TemplateRef> Rightenemies;  ///< waves at (-6, -2)
    std::vector<engine::TemplateRef> Upenemies;     ///< waves at (0, 11)
    std::vector<engine::TemplateRef> Bonus;         ///< 4 pickups
    engine::Ref<game::Manage> Manage;
    float Timer1 = 0;
    float Timer2 = 0;
    float Timer3 = 0;
    float Timer4 = 0;
    int Count1 = 0;
    int Count2 = 0;
    int Count3 = 0;
    int chance = 0;
    int Checkchance = 0;
    bool instantiatRight = false;
    bool instantiatLeft = false;
    bool instantiatUp = false;
    bool AutoBonus = false;
    float AutoBonusTimer = 10;

    void fields(engine::Fields& f) override {
        f("Level", Level); f("Enemybox", Enemybox); f("Leftenemies", Leftenemies);
        f("Rightenemies", Rightenemies); f("Upenemies", Upenemies); f("Bonus", Bonus);
        f("chance", chance); f("AutoBonus", AutoBonus); f("AutoBonusTimer", AutoBonusTimer);
    }
    void start() override;
    void update() override;

    void Nextenemybox();

private:
    void instantiatebonus();
    void drop_bonus();
    void resetrightenemies();
    void resetLeftenemies();
    void resetUpenemies();
    void start_waves();
};

}  // namespace game
