#pragma once
#include <vector>
#include "engine/content/loader.h"

namespace engine {

/// Finds templates that spawn themselves, directly or through others, from start steps
/// (the fields each behaviour type names with `spawns_at_start`). Objects spawned by a start
/// step start in the same frame, so such a chain never ends: it only stops at the ceiling on
/// live objects, with the game slowed to a crawl. One error per cycle, at the field where
/// the cycle's first template spawns the next.
std::vector<ContentError> find_spawn_cycles(const ContentDb& db);

/// The templates a prefab's start steps can spawn (ids, repeats possible).
std::vector<uint32_t> templates_spawned_at_start(const Prefab& p);

}  // namespace engine
