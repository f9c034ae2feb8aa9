/*
 * Filters messages by level and prints the rest to stderr.
 */
#include "engine/core/log.h"
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
bool debug_enabled() {
    // The environment is read once, at the first debug message; later changes to it go unnoticed.
    static int on = [] { const char* v = std::getenv("NOVALINE_DEBUG"); return v && *v == '1' ? 1 : 0; }();
    return on;
}
bool g_debug_forced = false;
}  // namespace

// Passing false does not silence debug lines that the environment variable turned on.
void set_debug_log(bool on) { g_debug_forced = on; }

void log(LogLevel level, const std::string& message) {
    if (level == LogLevel::Debug && !(debug_enabled() || g_debug_forced)) return;
    const char* prefix = level == LogLevel::Debug ? "debug" : level == LogLevel::Info ? "info"
                       : level == LogLevel::Warning ? "warning" : "error";
    std::fprintf(stderr, "novaline: %s: %s\n", prefix, message.c_str());
}

}  // namespace engine
