#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// An interned string: object names and tags compare as integers on the per-frame path.
/// 0 is the empty name.
using NameId = uint32_t;

/// Returns the id of `s`, adding it on first use (only content loading and spawning add names).
NameId intern(std::string_view s);
/// The text of an interned id.
const std::string& name_text(NameId id);

}  // namespace engine
