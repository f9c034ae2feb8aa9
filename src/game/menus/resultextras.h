#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// The win menu's own news: what this win earned, and the level's best score (kept in the
/// preferences) with "NEW BEST" when it was beaten.
class Resultextras : public engine::Behaviour {
public:
    engine::CompRef<engine::TextLabel> Earned;
    engine::CompRef<engine::TextLabel> Best;

    void fields(engine::Fields& f) override { f("Earned", Earned); f("Best", Best); }
    void start() override;
};

}  // namespace game
