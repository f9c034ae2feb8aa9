#pragma once
#include <string>
#include <string_view>
#include "engine/services/platform.h"

namespace engine {

/// Key names as scripts write them: "Escape", "Back", "P", "F11", "Enter", "Alt+Enter", "Space",
/// "Tab", "Shift+Tab", "Up", "Down", "Left", "Right", "W", "A", "S", "D" (any case).
/// Fills the event's key, alt and shift; false for a name that is not one of these.
bool key_from_name(std::string_view name, InputEvent& out);
/// The name of the event's key as key_from_name reads it ("Alt+Enter"), or "" for none.
std::string key_name(const InputEvent& e);
/// Pad button names: "a", "b", "start", "back", "up", "down", "left", "right" (any case).
bool pad_from_name(std::string_view name, PadButton& out);
/// The name pad_from_name reads, or "" for none.
const char* pad_name(PadButton b);

}  // namespace engine
