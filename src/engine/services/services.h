#pragma once
#include <string>
#include <vector>

namespace engine {

/// The advertising client. No result is ever read by the game.
class AdsService {
public:
    virtual ~AdsService() = default;
    virtual void load_interstitial() = 0;
    virtual void show_interstitial() = 0;  ///< shows it if one is loaded
    virtual void request_banner() = 0;
    virtual void show_banner() = 0;
    virtual void hide_banner() = 0;
};

/// Desktop stand-in: no ads exist here, calls are logged at debug level only.
class DesktopAds : public AdsService {
public:
    void load_interstitial() override;
    void show_interstitial() override;
    void request_banner() override;
    void show_banner() override;
    void hide_banner() override;
private:
    bool loaded_ = false;
};

/// Records calls by name; used in tests.
class RecordingAds : public AdsService {
public:
    std::vector<std::string> calls;
    void load_interstitial() override { calls.push_back("load_interstitial"); }
    void show_interstitial() override { calls.push_back("show_interstitial"); }
    void request_banner() override { calls.push_back("request_banner"); }
    void show_banner() override { calls.push_back("show_banner"); }
    void hide_banner() override { calls.push_back("hide_banner"); }
};

/// Opens an external web link in the user's browser.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    /// Only http and https links are opened; anything else is refused with a message. Returns
    /// whether the link was handed on.
    bool open(const std::string& url);
    /// True for a well-formed http(s) link with no characters a shell or a launcher could misread.
    static bool acceptable(const std::string& url);
protected:
    virtual bool launch(const std::string& url) = 0;
};

/// Records links instead of opening them.
class RecordingLinks : public LinkOpener {
public:
    std::vector<std::string> opened;
protected:
    bool launch(const std::string& url) override { opened.push_back(url); return true; }
};

/// Opens links with xdg-open (posix_spawn, no shell).
class DesktopLinks : public LinkOpener {
protected:
    bool launch(const std::string& url) override;
};

}  // namespace engine
