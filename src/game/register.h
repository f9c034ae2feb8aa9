#pragma once
#include "engine/scene/behaviour_registry.h"

namespace game {

/// Every behaviour type the content may name, registered in one place.
void register_behaviours(engine::BehaviourRegistry& r);

}  // namespace game
