#pragma once
#include <vector>
#include "engine/api.h"
#include "engine/scene/behaviour.h"

namespace game {

/// A panel shown over a menu (the quit question): while open it hides what it lists in
/// `Hide`, so nothing under it can be pressed or focused, and shows it again on close.
class Popup : public engine::Behaviour {
public:
    std::vector<engine::ObjectRef> Hide;

    void fields(engine::Fields& f) override { f("Hide", Hide); }
    void operations(engine::Operations& o) override {
        o("Open", [this] { Open(); });
        o("Close", [this] { Close(); });
    }
    void Open();
    void Close();

    /// Hides every active object of `list` and remembers which, for `show_again`.
    static void hide(std::vector<engine::ObjectRef>& list, std::vector<engine::ObjectRef>& hidden);
    static void show_again(std::vector<engine::ObjectRef>& hidden);
    /// The menus' click, under the sound switch.
    static void click();

private:
    std::vector<engine::ObjectRef> hidden_;
};

}  // namespace game
