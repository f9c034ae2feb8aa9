#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// A ship tile's extras on the ship-select panel: speed, armour and fire-rate bars read from
/// the ship's template, each against the best ship among the panel's tiles, and the refusal
/// when the ship costs more gems than there are.
class Shipinfo : public engine::Behaviour {
public:
    engine::TemplateRef Ship;
    engine::CompRef<engine::Slider> Speedbar;
    engine::CompRef<engine::Slider> Armourbar;
    engine::CompRef<engine::Slider> Firebar;
    engine::ObjectRef Price;
    engine::CompRef<engine::TextLabel> Notice;
    engine::CompRef<engine::AudioSource> Refusal;

    void fields(engine::Fields& f) override {
        f("Ship", Ship); f("Speedbar", Speedbar); f("Armourbar", Armourbar); f("Firebar", Firebar);
        f("Price", Price); f("Notice", Notice); f("Refusal", Refusal);
    }
    void start() override;
    /// Shakes the price badge, sounds the refusal and shows "Not enough gems" for a moment.
    void Refuse();

    static constexpr float kNoticeSeconds = 1.6f;

private:
    engine::Routine Shakeprice();
    engine::Routine Shownotice();
    int notices_ = 0;
};

}  // namespace game
