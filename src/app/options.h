#pragma once
#include <cstdint>
#include <string>

namespace app {

/// The command line, parsed and checked.
struct Options {
    bool headless = false;
    int level = 0;  ///< 0 = boot into the menu as usual
    int ship = 0;
    uint64_t seed = 1;
    bool seed_given = false;
    bool autopilot = false;
    std::string pilot = "expert";  ///< the autopilot's profile (see PilotProfile)
    std::string script;
    double seconds = -1;  ///< < 0 = run until quit
    std::string settings;
    std::string screenshot;
    bool report = false;
    bool check_content = false;
    std::string content_dir;
    std::string record;  ///< write this run's replay here
    std::string replay;  ///< play this replay instead of live input
    bool help = false;
};

/// Parses argv; on a bad command line returns false with a message in `error`.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);
const char* usage();

}  // namespace app
