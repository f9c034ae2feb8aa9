// The desktop link opener starts xdg-open and leaves nothing behind once it has exited.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include "engine/services/services.h"

namespace fs = std::filesystem;

namespace {

/// Processes whose parent is this one, running or exited and not yet collected.
int children_of_this_process() {
    int n = 0;
    for (auto& e : fs::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == ::getpid()) ++n;
    }
    return n;
}

struct OpenLinks : engine::DesktopLinks {
    using engine::DesktopLinks::launch;
};

}  // namespace

TEST(LinkOpener, TheLauncherIsCollectedOnceItExits) {
    fs::path dir = fs::temp_directory_path() / ("novaline-links-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nexit 0\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);

    ASSERT_EQ(children_of_this_process(), 0);
    OpenLinks links;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(links.launch("https://example.com/dev"));
    // The fake launcher exits at once; give it and the collector time, then look.
    int left = 3;
    for (int i = 0; i < 500 && left > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = children_of_this_process();
    }
    EXPECT_EQ(left, 0) << "exited launchers were left as zombies";

    ::setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(dir);
}

TEST(LinkOpener, ARefusedLinkIsQuotedOnOneLineAndCutShort) {
    engine::RecordingLinks links;
    for (std::string url : {std::string("https://example.com/\nnovaline: error: forged line"), "javascript:" + std::string(100000, 'a')}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(links.open(url));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_LT(said.size(), 300u) << said.substr(0, 300);
    }
    EXPECT_TRUE(links.opened.empty());
}
