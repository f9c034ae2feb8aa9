#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// `text` as a double-quoted, single-line piece of a message: control characters, quotes and
/// backslashes escaped, and anything past `limit` bytes cut off with its full length noted.
/// Use it for every value that comes from a file or a user, so that a bad input can neither
/// flood the log nor forge extra log lines.
std::string quote(std::string_view text, std::size_t limit = 64);

/// The same escaping and cut without the quotes, for text such as a JSON pointer.
std::string printable(std::string_view text, std::size_t limit = 64);

}  // namespace engine
