#include "app/autopilot.h"
#include "app/session.h"

namespace app {

void Autopilot::steer(std::vector<engine::InputEvent>&) {
    (void)session_;
    (void)held_;
}

}  // namespace app
