/*
 * Turns argv into an Options value in two passes. The loop in parse_options hands each word to
 * parse_option, which consumes that option's value if it takes one, checks it and stores it; the
 * first failure stops everything with a message in `error`. Rules that involve two options are
 * checked only after the loop, so the order of words on the command line does not matter to them.
 * Options is filled in place and not reset, so the caller should pass a fresh one.
 */
#include "app/options.h"
#include "app/autopilot.h"
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace app {

const char* usage() {
    return "usage: novaline [options]\n"
           "  (no options)            play in a window\n"
           "  --headless              no window, no audio device, fixed 1/60 s step\n"
           "  --level N --ship K      start straight in a level (N 1..30, K 1..5)\n"
           "  --seed S                random seed (default 1)\n"
           "  --autopilot             a built-in pilot steers by dragging\n"
           "  --pilot NAME            the autopilot's profile: expert (default) or human\n"
           "  --script FILE           scripted input: '<seconds> tap <name>', '<s> press <x> <y>',\n"
           "                          '<s> move <x> <y>', '<s> release [<x> <y>]', '<s> focus-lost',\n"
           "                          '<s> focus-gained' (x, y in 540x960 screen pixels)\n"
           "  --seconds T             stop after T seconds\n"
           "  --settings FILE         stored-settings file (default: the preference folder)\n"
           "  --screenshot FILE.png   write the last frame as PNG at exit\n"
           "  --report                print one JSON line with the game state at exit\n"
           "  --content DIR           content folder (default: the one built with the game)\n"
           "  --record FILE           write this run's replay (seed, start, every input) to FILE\n"
           "  --replay FILE           play a replay back; it brings its own seed, start and input\n"
           "  --check-content [DIR]   check all content and exit (non-zero on errors)\n"
           "  --help                  this text\n";
}

namespace {
// The whole word must be a number: from_chars takes no leading space or plus sign, and "12x" fails
// because parsing stops at the x, short of the end. `out` may already be written when the range
// check fails, so use it only after true.
bool to_int(const char* s, long long lo, long long hi, long long& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return r.ec == std::errc() && r.ptr == end && out >= lo && out <= hi;
}

// One option (and its value, if it takes one) at argv[i]; i is left on the last word used.
// Kept out of parse_options: a page starts with no options, and the browser compiles a function
// whole as it is first called, so the loop's body is compiled only when there is an option.
[[gnu::noinline]] bool parse_option(int& i, int argc, const char* const* argv, Options& o, bool& pilot_given,
                                    std::string& error) {
    std::string a = argv[i];
    // Takes the next word whatever it looks like and moves `i` onto it, so the caller's ++i
    // continues after it. In "--level --report" the value is "--report", which the number check
    // then turns down. A null return means `error` is already set.
    auto value = [&](const char* what) -> const char* {
        if (i + 1 >= argc) { error = a + " needs " + what; return nullptr; }
        return argv[++i];
    };
    long long n = 0;
    if (a == "--headless") o.headless = true;
    else if (a == "--autopilot") o.autopilot = true;
    else if (a == "--report") o.report = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--level") {
        const char* v = value("a level number");
        if (!v) return false;
        if (!to_int(v, 1, 30, n)) { error = std::string("--level wants a level from 1 to 30, not \"") + v + "\""; return false; }
        o.level = int(n);
    } else if (a == "--ship") {
        const char* v = value("a ship number");
        if (!v) return false;
        if (!to_int(v, 1, 5, n)) { error = std::string("--ship wants a ship from 1 to 5, not \"") + v + "\""; return false; }
        o.ship = int(n);
    } else if (a == "--seed") {
        const char* v = value("a number");
        if (!v) return false;
        // The number is parsed as a signed long long, so INT64_MAX is the largest seed accepted
        // here although the field is unsigned.
        if (!to_int(v, 0, INT64_MAX, n)) { error = std::string("--seed wants a whole number >= 0, not \"") + v + "\""; return false; }
        o.seed = uint64_t(n);
        o.seed_given = true;
    } else if (a == "--seconds") {
        const char* v = value("a number of seconds");
        if (!v) return false;
        char* end = nullptr;
        double d = std::strtod(v, &end);
        // strtod leaves `end` at the first character it could not use, so "5s" fails on the s. It
        // also reads "inf" and "nan", which isfinite turns away.
        if (!end || *end || !std::isfinite(d) || d < 0) { error = std::string("--seconds wants a number >= 0, not \"") + v + "\""; return false; }
        o.seconds = d;
    } else if (a == "--pilot") {
        const char* v = value("a pilot profile");
        if (!v) return false;
        // The profile found here is thrown away; the lookup only proves the name early, and the
        // name is what Options keeps.
        PilotProfile p;
        if (!find_pilot_profile(v, p)) {
            error = std::string("--pilot wants one of ") + pilot_profile_names() + ", not \"" + v + "\"";
            return false;
        }
        o.pilot = v;
        pilot_given = true;
    } else if (a == "--script") {
        const char* v = value("a file");
        if (!v) return false;
        if (!*v) { error = "--script needs a file name"; return false; }
        std::error_code ec;
        // The error_code form does not throw. A path that does not exist is no folder, so it
        // passes this check.
        if (std::filesystem::is_directory(v, ec)) { error = std::string("--script wants a file, and \"") + v + "\" is a folder"; return false; }
        o.script = v;
    } else if (a == "--settings") {
        const char* v = value("a file");
        if (!v) return false;
        // An empty name would quietly mean the real preference folder.
        if (!*v) { error = "--settings needs a file name (leave the option out for the preference folder)"; return false; }
        o.settings = v;
    } else if (a == "--record" || a == "--replay") {
        const char* v = value("a file");
        if (!v) return false;
        if (!*v) { error = a + " needs a file name"; return false; }
        (a == "--record" ? o.record : o.replay) = v;
    } else if (a == "--screenshot") {
        const char* v = value("a .png file");
        if (!v) return false;
        o.screenshot = v;
    } else if (a == "--content") {
        const char* v = value("a folder");
        if (!v) return false;
        o.content_dir = v;
    } else if (a == "--check-content") {
        o.check_content = true;
        // The folder is optional, so a next word that begins with '-' is left to be read as an
        // option. "--check-content data" sets content_dir to "data", while "--check-content
        // --report" leaves it as it was.
        if (i + 1 < argc && argv[i + 1][0] != '-') o.content_dir = argv[++i];
    } else {
        error = "unknown option \"" + a + "\"";
        return false;
    }
    return true;
}
}  // namespace

bool parse_options(int argc, const char* const* argv, Options& o, std::string& error) {
    bool pilot_given = false;
    for (int i = 1; i < argc; ++i)
        if (!parse_option(i, argc, argv, o, pilot_given, error)) return false;
    // Tested after the loop so that "--pilot human --autopilot" works as well as the reverse
    // order.
    if (pilot_given && !o.autopilot) {
        error = "--pilot chooses how the autopilot plays; add --autopilot";
        return false;
    }
    // Each test relies on the option's default meaning "not given": 0 for level and ship, whose
    // ranges start at 1, and -1 for seconds. The seed needs its own flag because 1 is both the
    // default and a valid choice. Only the first clash in this list is named, so "--seconds 5
    // --seed 1" complains about --seed.
    if (!o.replay.empty()) {
        // The replay decides the start and the input; anything that would change them is a mistake.
        const char* clash = o.level ? "--level" : o.ship ? "--ship" : o.seed_given ? "--seed" : o.autopilot ? "--autopilot"
                          : !o.script.empty() ? "--script" : !o.settings.empty() ? "--settings" : !o.record.empty() ? "--record"
                          : o.seconds >= 0 ? "--seconds" : nullptr;
        if (clash) { error = std::string(clash) + " cannot be used with --replay (the replay brings its own start and input)"; return false; }
    }
    return true;
}

}  // namespace app
