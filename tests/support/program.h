#pragma once
// Runs the game binary as a player's shell would, in a scratch folder of its own.
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace testing_support {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A scratch folder (removed afterwards) and runs of the program inside it.
class Program {
public:
    struct Result {
        int code = -1;
        std::string out, err;
        /// The last line of stdout that is a JSON object: the report.
        std::string report() const {
            std::string last;
            std::istringstream lines(out);
            for (std::string l; std::getline(lines, l);) if (!l.empty() && l[0] == '{') last = l;
            return last;
        }
        nlohmann::json report_json() const {
            std::string r = report();
            return r.empty() ? nlohmann::json() : nlohmann::json::parse(r);
        }
    };

    Program() {
        static int n = 0;
        dir = std::filesystem::temp_directory_path() / ("novaline-program-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Program() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string path(const std::string& name) const { return (dir / name).string(); }
    /// `path(name)` in single quotes, for a command line.
    std::string arg(const std::string& name) const { return "'" + path(name) + "'"; }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name, std::ios::binary) << text; }

    /// Runs the binary with `args` (already quoted), after `env` ("NAME=value " settings).
    Result run(const std::string& args, const std::string& env = "") const {
        std::string cmd = env + "'" + NOVALINE_BINARY + "' " + args + " >" + arg("out") + " 2>" + arg("err");
        int rc = std::system(cmd.c_str());
        Result r;
        r.code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = slurp(dir / "out");
        r.err = slurp(dir / "err");
        return r;
    }

    std::filesystem::path dir;
};

/// A headless run driven by a script, with its settings and preferences in the scratch folder.
class ScriptedRun : public Program {
public:
    /// Runs headless with `script` for `seconds` (and `extra` options); returns the report and
    /// keeps what the run wrote on stderr in `errors`.
    nlohmann::json play(const std::string& script, double seconds, const std::string& extra = "") {
        write("script.txt", script);
        Result r = run("--headless --settings " + arg("settings.json") + " --script " + arg("script.txt") + " --seconds " +
                       std::to_string(seconds) + " --report " + extra);
        errors = r.err;
        EXPECT_EQ(r.code, 0) << errors;
        nlohmann::json report = r.report_json();
        EXPECT_FALSE(report.is_null()) << "no report in: " << r.out;
        return report.is_null() ? nlohmann::json::object() : report;
    }
    /// A JSON file the run left in its folder, or {} when there is none.
    nlohmann::json file(const std::string& name) const {
        std::filesystem::path p = dir / name;
        return std::filesystem::exists(p) ? nlohmann::json::parse(slurp(p)) : nlohmann::json::object();
    }
    std::string errors;
};

}  // namespace testing_support
