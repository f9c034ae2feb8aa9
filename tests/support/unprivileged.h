#pragma once
// Runs a piece of a test in a child process that file permissions apply to: run as root (as in
// CI containers), the child becomes "nobody", so a read-only folder or an unreadable file is met
// the way a player meets it.
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

inline constexpr int kCouldNotDropPrivileges = 97;

/// Runs `body` in a child process without the power to override permissions; returns its
/// exit code, or -1 if it died from a signal. `body` must not return into the test framework.
inline int run_unprivileged(const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(kCouldNotDropPrivileges);
        int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
