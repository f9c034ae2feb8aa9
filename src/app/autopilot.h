#pragma once
#include <vector>
#include "engine/services/platform.h"

namespace app {

class Session;

/// A built-in pilot that plays through the same drag input a finger would.
class Autopilot {
public:
    explicit Autopilot(Session& s) : session_(s) {}
    /// Adds this frame's pointer events.
    void steer(std::vector<engine::InputEvent>& events);
private:
    Session& session_;
    bool held_ = false;
};

}  // namespace app
