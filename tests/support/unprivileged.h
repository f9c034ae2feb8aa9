#pragma once
// Runs a piece of a test in a child process that file permissions apply to. Run as root (as in
// CI containers), the child gives up every capability, so a read-only folder or an unreadable
// file is met the way a player meets it. It stays uid 0, so it can still reach the build tree
// wherever the checkout lives (a private temporary folder, say); permissions then apply to it
// as the owner of the files.
#include <cstdio>
#include <functional>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

inline constexpr int kCouldNotDropPrivileges = 97;

/// Drops every capability for good: none now, and none regained by exec'ing a program as root.
inline bool drop_all_capabilities() {
    for (int cap = 0; cap <= 63; ++cap)
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && cap <= CAP_LAST_CAP) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

/// Runs `body` in a child process without the power to override permissions; returns its
/// exit code, or -1 if it died from a signal. `body` must not return into the test framework.
inline int run_unprivileged(const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && !drop_all_capabilities()) ::_exit(kCouldNotDropPrivileges);
        int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
