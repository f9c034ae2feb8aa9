#pragma once
#include <functional>
#include <string>

namespace engine {

/// What the browser page may ask the running game, as text: the browser check reads the
/// game's state and where its buttons are through this, so it can tap them like a player.
/// Only the browser build answers; elsewhere this keeps nothing.
void set_page_probe(std::function<std::string(const std::string& query)> probe);

}  // namespace engine
