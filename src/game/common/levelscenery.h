#pragma once
#include <algorithm>
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"
#include "game/state/manage.h"

namespace game {

/// Dresses the level for its block of levels: its start step spawns, at its own place, the
/// scenery template for the level being played, `Scenery[(Level - 1) / Levels]` (the last one
/// for any level past the end). A scenery template holds that block's background and the
/// object named "Levelaudio" with its music, which the fly-in starts by name in its own start
/// step; so this object comes before the fly-in in the scene.
class Levelscenery : public engine::Behaviour {
public:
    std::vector<engine::TemplateRef> Scenery;
    int Levels = 10;  ///< levels that share one scenery

    void fields(engine::Fields& f) override { f("Scenery", Scenery); f("Levels", Levels); }
    void start() override {
        if (Scenery.empty()) return;
        engine::GameObject* m = engine::find("Manage");
        game::Manage* manage = m ? m->get<game::Manage>() : nullptr;
        int level = manage ? manage->Level : 1;
        int k = std::clamp((level - 1) / std::max(1, Levels), 0, int(Scenery.size()) - 1);
        if (Scenery[size_t(k)]) engine::spawn(Scenery[size_t(k)], engine::position(object()));
    }
};

}  // namespace game
