// Killing the game at random moments while it saves: the file always reads as good settings, the
// backup too, and progress never goes backwards. A child process saves as fast as it can through
// the game's own save path, confirming each save that returned, and is killed (SIGKILL) somewhere
// in its start-up, a load, or a save. The next child starts from what is on disk.
// NOVALINE_KILL_TRIALS sets the number of kills (default 200) and NOVALINE_KILL_SEED the seed.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include "app/session.h"
#include "engine/storage/settings.h"

namespace fs = std::filesystem;
using engine::Settings;

namespace {

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t count_with(const fs::path& dir, const char* mark) {
    size_t k = 0;
    for (auto& e : fs::directory_iterator(dir)) k += e.path().filename().string().find(mark) != std::string::npos;
    return k;
}

// Saves Lock n and Gem 5n for n = stored Lock + 1, + 2, ... and writes each n whose save returned.
[[noreturn]] void save_forever(const std::string& path, int confirm_fd) {
    Settings s(path, app::stored_value_ok);
    for (int n = s.get("Lock", 0) + 1;; ++n) {
        s.set("Lock", n);
        s.set("Gem", 5 * n);
        if (s.flush() && ::write(confirm_fd, &n, sizeof n) != sizeof n) ::_exit(3);
    }
}

// Microseconds that one save takes on this disk, so the kills spread over whole saves.
double one_save_us(const fs::path& dir) {
    Settings s((dir / "timing.json").string(), app::stored_value_ok);
    auto t0 = std::chrono::steady_clock::now();
    for (int n = 1; n <= 20; ++n) {
        s.set("Lock", n);
        s.flush();
    }
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - t0;
    fs::remove(dir / "timing.json");
    fs::remove(dir / "timing.json.bak");
    return took.count() / 20;
}

}  // namespace

TEST(SettingsCrashSafety, KilledAtRandomMomentsDuringSavesNothingIsLost) {
    const int trials = env_int("NOVALINE_KILL_TRIALS", 200);
    const unsigned seed = unsigned(env_int("NOVALINE_KILL_SEED", int(std::random_device{}() & 0x7fffffff)));
    const fs::path dir = fs::temp_directory_path() / ("novaline-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "settings.json").string();
    const double save_us = one_save_us(dir);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_us(0, int(1000 + 4 * save_us));  // start-up, a load, a few saves

    int confirmed = 0;  // the highest Lock whose save returned true
    int losses = 0, killed_running = 0, killed_mid_write = 0;
    long saves = 0;
    std::string first_loss;
    for (int trial = 0; trial < trials; ++trial) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            save_forever(path, fds[1]);
        }
        ::close(fds[1]);
        ::usleep(useconds_t(delay_us(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        killed_running += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        for (int n; ::read(fds[0], &n, sizeof n) == sizeof n; ++saves) confirmed = std::max(confirmed, n);
        ::close(fds[0]);

        killed_mid_write += count_with(dir, ".tmp-") != 0;

        // What a start after the kill finds.
        std::string wrong;
        auto file = engine::parse_settings(read(path), app::stored_value_ok);
        int lock = file.values.count("Lock") ? file.values["Lock"] : 0;
        if (fs::exists(path) && !file.clean()) wrong = "the file does not read as good settings: " + file.problem;
        else if (lock < confirmed) wrong = "Lock " + std::to_string(lock) + " after a confirmed save of " + std::to_string(confirmed);
        else if (fs::exists(path) && file.values["Gem"] != 5 * lock) wrong = "Gem and Lock from different saves";
        if (fs::exists(path + ".bak")) {
            auto bak = engine::parse_settings(read(path + ".bak"), app::stored_value_ok);
            if (!bak.clean()) wrong = "the backup does not read as good settings: " + bak.problem;
            else if (bak.values["Lock"] > lock) wrong = "the backup is newer than the file";
        }
        Settings next(path, app::stored_value_ok);  // also clears the killed child's temporaries
        if (next.get("Lock", 0) != lock) wrong = "the next start reads Lock " + std::to_string(next.get("Lock", 0));
        if (count_with(dir, ".bad-") != 0) wrong = "a file was set aside";
        if (count_with(dir, ".tmp-") != 0) wrong = "a killed save's temporary is left behind";
        if (!wrong.empty() && losses++ == 0) first_loss = "trial " + std::to_string(trial) + ": " + wrong;
    }
    std::printf("kill trials %d (seed %u, window %d us, one save %.0f us): %d killed while running, %d in the middle of a "
                "write, %ld saves confirmed, highest Lock %d, losses %d\n",
                trials, seed, delay_us.max(), save_us, killed_running, killed_mid_write, saves, confirmed, losses);
    RecordProperty("kill_trials", trials);
    RecordProperty("losses", losses);
    EXPECT_EQ(losses, 0) << first_loss;
    EXPECT_GT(killed_mid_write, 0) << "the kills should land inside saves, not only between them";
    std::error_code ec;
    fs::remove_all(dir, ec);
}
