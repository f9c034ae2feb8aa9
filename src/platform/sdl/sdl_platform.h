#pragma once
#include <memory>
#include <string>
#include <vector>
#include "engine/services/platform.h"
#include "platform/sdl/frame_loop.h"
#include "platform/sdl/sdl_text.h"

namespace engine {

/// How the desktop window is set up.
struct SdlOptions {
    std::string title = "Novaline";
    /// Initial window size in window points; shrunk (keeping its shape) when the desktop is
    /// too small to show it whole.
    int window_width = 540;
    int window_height = 960;
    std::string font_path = kDefaultFontPath;
    bool audio = true;
    /// Opens the sound device and starts the game controllers only once the first frame is on
    /// screen (where they would hold the first frame up; a page's sound waits for a tap anyway).
    bool devices_after_first_frame = frames_driven_by_page();
    /// Texts drawn ahead of time (see BakedTexts): when given, the first frame draws its texts
    /// from this folder where it can, and the font opens only once that frame is on screen.
    std::string baked_text_folder = frames_driven_by_page() ? "/boot-text" : "";
};

/// The SDL backend: a resizable window at the real pixel resolution of the screen (sharp on
/// HiDPI) that portrait shapes up to 20:9 fill edge to edge (other shapes get bars), mouse and
/// touch input, sound from our own mixer on an SDL audio device. The same code runs in the browser, where a page's canvas is
/// the window.
class SdlPlatform : public Platform {
public:
    /// Null with a reason in `error` when no window, renderer or font can be had (a font opened
    /// after the first frame says so on the error stream then, and its texts are not drawn).
    static std::unique_ptr<SdlPlatform> create(const SdlOptions& options, std::string& error);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    void load_art(const ArtLibrary& art) override;
    void upload_art(ArtId id, const Art& art) override;
    void poll(std::vector<InputEvent>& out) override;
    void present(const DrawList& list) override;
    /// Draws the last presented list again, off screen, at the field's on-screen pixel size
    /// (bars left out) and saves it.
    bool screenshot(const std::string& png_path) override;
    AudioService& audio() override;
    double now_seconds() override;
    bool headless() const override { return false; }
    void set_fullscreen(bool on) override;
    void vibrate(float strength, float seconds) override;
    bool can_quit() const override;
    /// As tall as the window allows up to 20:9, with the safe-area insets of the screen.
    ScreenShape screen_shape() override;
    Vec2 logical_to_window(Vec2 logical) override;
    /// From the display the window opened on, with its HiDPI factor; between 1 and 2.
    float art_density() const override;
    double picture_pixel_limit() const override;

private:
    SdlPlatform();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
