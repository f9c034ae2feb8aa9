#include "engine/services/services.h"
#include <cctype>
#include "engine/core/log.h"
#include "engine/core/quote.h"
#ifndef __EMSCRIPTEN__
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
extern char** environ;
#endif

namespace engine {

void DesktopAds::load_interstitial() { loaded_ = true; log(LogLevel::Debug, "ads: load interstitial (no ads on desktop)"); }
void DesktopAds::show_interstitial() {
    log(LogLevel::Debug, loaded_ ? "ads: show interstitial (no ads on desktop)" : "ads: show interstitial: none loaded");
    loaded_ = false;
}
void DesktopAds::request_banner() { log(LogLevel::Debug, "ads: request banner (no ads on desktop)"); }
void DesktopAds::show_banner() { log(LogLevel::Debug, "ads: show banner (no ads on desktop)"); }
void DesktopAds::hide_banner() { log(LogLevel::Debug, "ads: hide banner (no ads on desktop)"); }

bool LinkOpener::acceptable(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += char(std::tolower(static_cast<unsigned char>(c)));
    size_t rest;
    if (lower.rfind("https://", 0) == 0) rest = 8;
    else if (lower.rfind("http://", 0) == 0) rest = 7;
    else return false;
    if (url.size() <= rest || url.size() > 2048) return false;
    // A host must follow, and nothing a launcher could take as an option or a second argument.
    if (url[rest] == '/' || url[rest] == '-' ) return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`' || c == '<' || c == '>') return false;
    }
    return true;
}

bool LinkOpener::open(const std::string& url) {
    if (!acceptable(url)) {
        log(LogLevel::Warning, "refusing to open link " + quote(url) + ": only plain http and https links are opened");
        return false;
    }
    return launch(url);
}

bool DesktopLinks::launch(const std::string& url) {
#ifdef __EMSCRIPTEN__
    // WebAssembly starts no programs; the browser build opens links in a tab instead.
    log(LogLevel::Warning, "no program can open " + quote(url) + " here");
    return false;
#else
    // No shell: the link is one argument to xdg-open, so it cannot become a command.
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        log(LogLevel::Warning, "could not start xdg-open to open " + quote(url));
        return false;
    }
    // xdg-open hands the link to the browser and exits; someone has to collect its exit
    // status or it stays a zombie for as long as the game runs. A small thread waits for it
    // so the frame loop never does.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
#endif
}

}  // namespace engine
