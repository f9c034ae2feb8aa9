#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// The settings panel of the main menu and the pause menu: volumes and options, each applied
/// at once and kept in the preferences. While open it hides what it lists in `Hide`.
class Settingspanel : public engine::Behaviour {
public:
    std::vector<engine::ObjectRef> Hide;
    engine::CompRef<engine::TextLabel> Musictext;
    engine::CompRef<engine::Slider> Musicbar;
    engine::CompRef<engine::TextLabel> Effectstext;
    engine::CompRef<engine::Slider> Effectsbar;
    engine::CompRef<engine::TextLabel> Shaketext;
    engine::CompRef<engine::TextLabel> Vibrationtext;
    engine::CompRef<engine::TextLabel> Relativetext;
    engine::CompRef<engine::TextLabel> Lefthandedtext;
    engine::CompRef<engine::TextLabel> Fullscreentext;

    void fields(engine::Fields& f) override {
        f("Hide", Hide); f("Musictext", Musictext); f("Musicbar", Musicbar); f("Effectstext", Effectstext);
        f("Effectsbar", Effectsbar); f("Shaketext", Shaketext); f("Vibrationtext", Vibrationtext);
        f("Relativetext", Relativetext); f("Lefthandedtext", Lefthandedtext); f("Fullscreentext", Fullscreentext);
    }
    void operations(engine::Operations& o) override {
        o("Open", [this] { Open(); });
        o("Close", [this] { Close(); });
        o("Musicvolume", [this] { Musicvolume(); });
        o("Effectsvolume", [this] { Effectsvolume(); });
        o("Toggleshake", [this] { Toggleshake(); });
        o("Togglevibration", [this] { Togglevibration(); });
        o("Togglerelative", [this] { Togglerelative(); });
        o("Togglelefthanded", [this] { Togglelefthanded(); });
        o("Togglefullscreen", [this] { Togglefullscreen(); });
    }

    /// Keeps the labels true while open (F11 changes full screen from outside the panel).
    void update() override { Show(); }
    void Open();
    void Close();
    /// The volumes step down by a quarter per press and wrap from off back to full.
    void Musicvolume();
    void Effectsvolume();
    void Toggleshake();
    void Togglevibration();
    void Togglerelative();
    void Togglelefthanded();
    void Togglefullscreen();
    /// Fills every label from the stored preferences.
    void Show();

private:
    void click();
    std::vector<engine::ObjectRef> hidden_;
};

}  // namespace game
