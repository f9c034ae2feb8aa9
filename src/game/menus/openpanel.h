#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// The button that opens a hidden panel (settings, the quit question): the panel has not
/// started while hidden, so the press goes to this button's own behaviour, which opens it.
class Openpanel : public engine::Behaviour {
public:
    engine::ObjectRef Panel;

    void fields(engine::Fields& f) override { f("Panel", Panel); }
    void operations(engine::Operations& o) override { o("Open", [this] { Open(); }); }
    void Open();
};

}  // namespace game
