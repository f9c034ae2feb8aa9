#include "app/process_stats.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#if defined(__linux__)
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace app {

namespace {

// Taken while the program's statics are set up, before main.
const auto g_program_start = std::chrono::steady_clock::now();

#if defined(__linux__)
/// Seconds from boot to this process's start, from /proc/self/stat (field 22, in clock ticks).
bool process_start_since_boot(double& seconds) {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return false;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // The command name (field 2) is in parentheses and may hold spaces: count from after it.
    const char* p = std::strrchr(buf, ')');
    if (!p) return false;
    ++p;
    unsigned long long ticks = 0;
    for (int field = 3; field <= 22; ++field) {
        while (*p == ' ') ++p;
        if (!*p) return false;
        if (field == 22) { ticks = std::strtoull(p, nullptr, 10); break; }
        while (*p && *p != ' ') ++p;
    }
    long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0 || ticks == 0) return false;
    seconds = double(ticks) / double(hz);
    return true;
}
#endif

}  // namespace

double ms_since_process_start() {
#if defined(__linux__)
    double start = 0;
    timespec now{};
    if (process_start_since_boot(start) && clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return (double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - start) * 1000.0;
#endif
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_program_start).count();
}

double peak_rss_mb() {
#if defined(__linux__)
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) == 0) return double(u.ru_maxrss) / 1024.0;  // KiB on Linux
#endif
    return 0;
}

}  // namespace app
