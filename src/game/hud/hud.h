#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

class Manage;

/// What the level tells the player beyond the status bar: the "LEVEL n" banner at the start,
/// "WARNING" and a health bar while a boss is out, the life bar's colour and number, the
/// running power-up's timer, the gun level as pips, the first-run steering hint, the mirrored
/// top bar for left-handed players, and the shakes and rumbles of hits and deaths.
class Hud : public engine::Behaviour {
public:
    engine::CompRef<engine::TextLabel> Levelbanner;
    engine::CompRef<engine::TextLabel> Warning;
    engine::ObjectRef Bossbar;                       ///< an object with a slider
    engine::CompRef<engine::Slider> Lifebar;
    engine::CompRef<engine::TextLabel> Lifenumber;
    engine::ObjectRef Powertimer;                    ///< an object with a slider
    engine::CompRef<engine::TextLabel> Powerlabel;
    engine::CompRef<engine::TextLabel> Gunpips;
    std::vector<engine::ObjectRef> Mirror;           ///< swapped left and right when left-handed
    engine::ObjectRef Hint;
    engine::ObjectRef Hintfinger;
    engine::Ref<game::Manage> Manage;

    void fields(engine::Fields& f) override {
        f("Levelbanner", Levelbanner); f("Warning", Warning); f("Bossbar", Bossbar); f("Lifebar", Lifebar);
        f("Lifenumber", Lifenumber); f("Powertimer", Powertimer); f("Powerlabel", Powerlabel); f("Gunpips", Gunpips);
        f("Mirror", Mirror); f("Hint", Hint); f("Hintfinger", Hintfinger);
    }
    void start() override;
    void update() override;

    /// Whether this level had not been won before it began (its win unlocks the next one).
    bool first_win() const { return first_win_; }

    static constexpr float kBannerSeconds = 2.5f;
    static constexpr float kWarningSeconds = 2.0f;
    static constexpr engine::Color kLifeGood{0.24f, 1.0f, 0.6f, 1};
    static constexpr engine::Color kLifeLow{1.0f, 0.72f, 0.19f, 1};
    static constexpr engine::Color kLifeCritical{1.0f, 0.25f, 0.25f, 1};
    /// The life bar's colour: green, amber below 50, red below 25.
    static engine::Color life_colour(float life);

private:
    void banners();
    void boss();
    void life_and_feedback();
    void power();
    void handedness();
    void hint();

    bool first_win_ = false;
    float banner_t_ = 0, warning_t_ = kWarningSeconds, scan_t_ = 0, hint_t_ = 0;
    engine::ObjectRef boss_;
    bool boss_dying_ = false;
    float last_life_ = 100;
    bool had_ship_ = false;
    int mirrored_ = 0;
    bool hinting_ = false;
};

}  // namespace game
