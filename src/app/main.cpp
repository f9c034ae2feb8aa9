/*
 * Turns the command line into an exit code: a bad one prints usage to stderr and gives 2, help
 * comes before a content check, and otherwise app::run decides.
 */
#include <cstdio>
#include <string>
#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
    app::Options options;
    std::string error;
    if (!app::parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "novaline: %s\n%s", error.c_str(), app::usage());
        return 2;
    }
    if (options.help) {
        std::fputs(app::usage(), stdout);
        return 0;
    }
    if (options.check_content) return app::check_content(options.content_dir.empty() ? app::content_dir_default() : options.content_dir);
    return app::run(options);
}
