// The game on a disk it cannot save to: a read-only folder and a full disk. The level is won, the
// progress is kept in memory for the run (the report shows it), the old file is left as it was,
// nothing is left behind, and the player is told once.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include "../support/unprivileged.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct GameRun {
    int code = -1;
    std::string out, err;
};

std::string drain(int fd) {
    std::string s;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
    ::close(fd);
    return s;
}

// Runs the game as a player would (without root's power over permissions); with `disk_full`, no
// file can grow, as on a disk with no space left. Output goes through pipes, which the limit spares.
GameRun run_game(const std::vector<std::string>& args, bool disk_full) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    GameRun r;
    r.code = testing_support::run_unprivileged([&] {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        if (disk_full) {
            std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
            rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
        }
        std::vector<char*> argv{const_cast<char*>(NOVALINE_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(NOVALINE_BINARY, argv.data());
        return 127;
    });
    ::close(out[1]);
    ::close(err[1]);
    r.out = drain(out[0]);  // small: one report line and a message or two
    r.err = drain(err[0]);
    return r;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(SettingsOnABadDisk, AReadOnlyFolderOrAFullDiskKeepsTheRunsProgressAndSaysSoOnce) {
    struct Case { const char* what; fs::perms folder; bool disk_full; };
    const Case cases[] = {
        {"a read-only folder", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec, false},
        {"a full disk", fs::perms::all, true},
    };
    for (const Case& c : cases) {
        fs::path dir = fs::temp_directory_path() / ("novaline-disk-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string stored = "{\"Gem\": 10, \"Lock\": 1}";
        std::ofstream(dir / "settings.json") << stored;
        fs::permissions(dir, c.folder);

        GameRun r = run_game({"--headless", "--level", "1", "--ship", "1", "--autopilot", "--seconds", "600", "--report", "--settings",
                          (dir / "settings.json").string()},
                         c.disk_full);
        fs::permissions(dir, fs::perms::owner_all);
        ASSERT_NE(r.code, testing_support::kCouldNotDropPrivileges);
        EXPECT_EQ(r.code, 0) << c.what << "\n" << r.err;
        ASSERT_NE(r.out.rfind('{'), std::string::npos) << c.what << ": no report\n" << r.err;
        json report = json::parse(r.out.substr(r.out.rfind('{')), nullptr, false);
        ASSERT_TRUE(report.is_object()) << c.what << ": " << r.out;
        EXPECT_EQ(report["outcome"], "won") << c.what;
        EXPECT_EQ(report["lock"], 2) << c.what << ": the win counts for the rest of the run";
        EXPECT_EQ(report["gem"], 35) << c.what;
        // Once for the progress, and at most once for the preferences (a best score, the hint).
        EXPECT_EQ(count(r.err, "cannot save settings to " + (dir / "settings.json").string()), 1u) << c.what << ":\n" << r.err;
        EXPECT_LE(count(r.err, "cannot save settings to " + (dir / "preferences.json").string()), 1u) << c.what << ":\n" << r.err;
        std::ifstream in(dir / "settings.json");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stored) << c.what << ": the old file is as it was";
        size_t files = 0;
        for (auto& e : fs::directory_iterator(dir))
            for (const char* own : {"settings.json.", "preferences"}) files += e.path().filename().string().rfind(own, 0) == 0;
        EXPECT_EQ(files, 0u) << c.what << ": no temporary, backup or set-aside file is left behind";
        fs::remove_all(dir);
    }
}
