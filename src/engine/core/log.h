#pragma once
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

/// Writes one line to stderr; debug lines only when enabled (NOVALINE_DEBUG=1 or set_debug_log).
void log(LogLevel level, const std::string& message);
void set_debug_log(bool on);

}  // namespace engine
