#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Content files are small (the biggest scene is well under 1 MB); anything past these limits
/// is refused with a message before it is parsed, so no input can exhaust memory or the stack.
constexpr std::size_t kMaxContentFileBytes = std::size_t(8) << 20;
constexpr int kMaxJsonDepth = 64;

/// The JSON pointer of the first array or object that opens deeper than `max_depth` levels,
/// or nothing if the text stays within it. Reads the raw text, so it is safe on any input;
/// syntax errors are left for the parser to report.
std::optional<std::string> json_too_deep(std::string_view text, int max_depth = kMaxJsonDepth);

/// Reads a whole regular file of at most `max_bytes`. A folder, a FIFO, a device or a bigger
/// file is refused (false, with the reason in `why`) without reading past the limit.
bool read_regular_file(const std::string& path, std::size_t max_bytes, std::string& out, std::string& why);

/// One JSON pointer segment: "~" becomes "~0" and "/" becomes "~1".
std::string json_pointer_segment(std::string_view key);

}  // namespace engine
