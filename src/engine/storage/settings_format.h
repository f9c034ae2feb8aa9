#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Decides whether a stored value is usable; unusable ones are dropped (the default is used).
using SettingsValidator = std::function<bool(const std::string& key, int value)>;

/// The largest settings text that is read at all. A real file is a few hundred bytes.
inline constexpr std::size_t kSettingsMaxBytes = 64 * 1024;
/// The deepest nesting that is read at all. Real files are one object of numbers (depth 1).
inline constexpr int kSettingsMaxDepth = 32;

/// Values by key. The comparator looks keys up by string_view, so reading a value by a
/// literal name makes no string.
using SettingsValues = std::map<std::string, int, std::less<>>;

/// What a settings text holds.
struct ParsedSettings {
    SettingsValues values;              ///< the usable values
    std::vector<std::string> refused;   ///< one short, quoted excerpt per value that was dropped
    std::string problem;                ///< why the text is no settings at all ("" if it is)

    bool usable() const { return problem.empty(); }
    bool clean() const { return problem.empty() && refused.empty(); }
};

/// Reads settings from bytes (no disk): a JSON object of whole numbers in the int range, each
/// accepted by `usable` if one is given. Bounded in size and depth; never throws.
ParsedSettings parse_settings(std::string_view bytes, const SettingsValidator& usable = {});

/// The text that parse_settings reads back as exactly `values`.
std::string format_settings(const SettingsValues& values);

}  // namespace engine
