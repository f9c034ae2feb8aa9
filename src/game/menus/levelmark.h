#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// A level tile's marks on the level-select panel: a tick once the level is cleared, and a glow
/// on the highest unlocked level. (Boss levels carry their icon in content.)
class Levelmark : public engine::Behaviour {
public:
    int Number = 1;
    engine::ObjectRef Cleared;
    engine::ObjectRef Glow;

    void fields(engine::Fields& f) override { f("Number", Number); f("Cleared", Cleared); f("Glow", Glow); }
    void start() override;
};

}  // namespace game
