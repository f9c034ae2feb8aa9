#include "app/script.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "engine/core/quote.h"
#include "engine/ui/key_names.h"

namespace app {

bool load_script(const std::string& path, std::vector<ScriptStep>& out, std::string& error) {
    // A folder opens and reads as empty, and a pipe could block the start: regular files only.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + (std::filesystem::is_directory(path, ec) ? ": is a folder, not a script" : ": no such script file");
        return false;
    }
    std::ifstream in(path);
    if (!in) { error = path + ": cannot be read"; return false; }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse_script(ss.str(), path, out, error);
}

bool parse_script(const std::string& text, const std::string& path, std::vector<ScriptStep>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream w(line);
        std::string at_s, verb;
        if (!(w >> at_s)) continue;  // blank line
        auto fail = [&](const std::string& what) { error = path + ":" + std::to_string(n) + ": " + what; return false; };
        char* end = nullptr;
        double at = std::strtod(at_s.c_str(), &end);
        if (!end || *end || !std::isfinite(at) || at < 0) return fail("expected a time in seconds, got " + engine::quote(at_s, 40));
        if (!(w >> verb)) return fail("expected tap, press, move, release, focus-lost, focus-gained, key or pad after the time");
        ScriptStep s;
        s.at = at;
        if (verb == "tap") {
            s.kind = ScriptStep::Kind::Tap;
            std::getline(w >> std::ws, s.name);
            while (!s.name.empty() && std::isspace(static_cast<unsigned char>(s.name.back()))) s.name.pop_back();
            if (s.name.empty()) return fail("tap needs an object name");
        } else if (verb == "press" || verb == "move" || verb == "release") {
            s.kind = verb == "press" ? ScriptStep::Kind::Press : verb == "move" ? ScriptStep::Kind::Move : ScriptStep::Kind::Release;
            std::string xs, ys, extra;
            w >> xs >> ys;
            if (!xs.empty() || verb != "release") {
                char* xe = nullptr;
                char* ye = nullptr;
                float x = std::strtof(xs.c_str(), &xe), y = std::strtof(ys.c_str(), &ye);
                if (xs.empty() || ys.empty() || *xe || *ye || !std::isfinite(x) || !std::isfinite(y))
                    return fail(verb + " needs x and y in screen pixels" + (verb == "release" ? " (or neither)" : ""));
                s.pos = {x, y};
                s.has_pos = true;
            }
            if (w >> extra) return fail("unexpected " + engine::quote(extra, 40));
        } else if (verb == "focus-lost" || verb == "focus-gained") {
            s.kind = verb == "focus-lost" ? ScriptStep::Kind::FocusLost : ScriptStep::Kind::FocusGained;
            std::string extra;
            if (w >> extra) return fail("unexpected " + engine::quote(extra, 40));
        } else if (verb == "key" || verb == "pad") {
            using K = engine::InputEvent::Kind;
            s.kind = ScriptStep::Kind::Input;
            std::string name, how, extra;
            if (!(w >> name)) return fail(verb + " needs a " + (verb == "key" ? "key name" : "button name"));
            engine::InputEvent down{verb == "key" ? K::KeyDown : K::PadDown};
            if (verb == "pad" && name == "stick") {
                float x, y;
                if (!(w >> x >> y) || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1 || std::fabs(y) > 1)
                    return fail("pad stick needs x and y from -1 to 1");
                s.input.push_back({K::PadStick, {x, y}});
            } else {
                bool known = verb == "key" ? engine::key_from_name(name, down) : engine::pad_from_name(name, down.pad);
                if (!known) return fail("unknown " + verb + " " + engine::quote(name, 40));
                engine::InputEvent up = down;
                up.kind = verb == "key" ? K::KeyUp : K::PadUp;
                w >> how;
                if (how.empty()) { s.input.push_back(down); s.input.push_back(up); }
                else if (how == "down") s.input.push_back(down);
                else if (how == "up") s.input.push_back(up);
                else return fail("expected down or up after " + engine::quote(name, 40) + ", got " + engine::quote(how, 40));
            }
            if (w >> extra) return fail("unexpected " + engine::quote(extra, 40));
        } else {
            return fail("unknown step " + engine::quote(verb, 40) +
                        " (expected tap, press, move, release, focus-lost, focus-gained, key or pad)");
        }
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(), [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
    return true;
}

}  // namespace app
