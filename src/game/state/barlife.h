#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// The status bar: the life bar (a slider on its own object) and the score label.
class Barlife : public engine::Behaviour {
public:
    engine::Slider* Myslider = nullptr;
    engine::CompRef<engine::TextLabel> Scorelevel;
    engine::Ref<game::Manage> Manage;

    void fields(engine::Fields& f) override { f("Scorelevel", Scorelevel); }
    void start() override;
    void Showbarlife();
    void ShowScore();
};

/// Barlife on the object named "Barlife", or null.
Barlife* find_barlife();

}  // namespace game
