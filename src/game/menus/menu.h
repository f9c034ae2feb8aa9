#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// Win, lose and pause menus and the ship-select panel: hangs itself under the canvas,
/// fills its labels, and on the panel marks the chosen ship and drops bought ships' prices.
class Menu : public engine::Behaviour {
public:
    std::vector<engine::ObjectRef> Selects;  ///< entry k: marker of ship k + 1
    std::vector<engine::ObjectRef> Gems;     ///< entry n: price badge of ship n (2 to 5)
    engine::CompRef<engine::TextLabel> Levelscore;
    engine::CompRef<engine::TextLabel> Gemscore;
    engine::Ref<game::Manage> Manage;
    engine::ObjectRef Nextlevelbutton;
    engine::ObjectRef Againbutton;
    engine::CompRef<engine::TextLabel> Levelcomplete;

    void fields(engine::Fields& f) override {
        f("Selects", Selects); f("Gems", Gems); f("Levelscore", Levelscore); f("Gemscore", Gemscore);
        f("Nextlevelbutton", Nextlevelbutton); f("Againbutton", Againbutton); f("Levelcomplete", Levelcomplete);
    }
    void start() override;
    void ShowGem();
    void ShowSelectplayer();
};

}  // namespace game
