#pragma once
#include <string>
#include "app/options.h"

namespace app {

/// Runs the game as the command line asks; returns the process exit code.
int run(const Options& options);
/// Checks every content file; prints each problem; returns 0 when all is well.
int check_content(const std::string& dir);
/// The content folder built with the game (or NOVALINE_CONTENT).
std::string content_dir_default();

}  // namespace app
