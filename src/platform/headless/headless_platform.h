#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/services/platform.h"

namespace engine {

/// A backend with no window and no sound device. Frames are drawn in software so tests and
/// tools can look at them and save screenshots; audio calls are recorded.
class HeadlessPlatform : public Platform {
public:
    /// `text` may be null: text is then drawn as plain blocks, one per character, so layouts
    /// still show. `scale` multiplies the 540x960 logical frame (2 gives 1080x1920).
    explicit HeadlessPlatform(std::unique_ptr<TextRasterizer> text = nullptr, float scale = 1.0f);

    void load_art(const ArtLibrary& art) override;
    void upload_art(ArtId id, const Art& art) override;
    void poll(std::vector<InputEvent>& out) override;  ///< adds nothing: input is scripted by the app
    void present(const DrawList& list) override;
    bool screenshot(const std::string& png_path) override;
    AudioService& audio() override { return audio_; }
    double now_seconds() override;
    bool headless() const override { return true; }

    /// The audio calls made so far.
    RecordingAudio& recorded_audio() { return audio_; }
    /// The last presented frame, premultiplied RGBA (the same as straight RGBA while the clear
    /// colour is opaque, which it normally is).
    const Image& frame() const { return frame_; }
    float scale() const { return scale_; }

private:
    /// One art image as premultiplied RGBA with its halvings, so strong down-scaling stays smooth.
    struct Texture {
        std::vector<Image> levels;
    };

    void clear(const Color& c);
    void draw_sprite(const DrawCmd& cmd);
    void draw_rect(const DrawCmd& cmd);
    void fill_box(float x0, float y0, float x1, float y1, const Color& c);
    void draw_text(const DrawCmd& cmd);
    const Image* text_image(std::string_view text, int px);

    std::unique_ptr<TextRasterizer> text_;
    float scale_;
    Image frame_;
    std::vector<Texture> textures_;  // indexed by ArtId
    std::unordered_map<std::string, Image> text_cache_;
    std::string text_key_;  // reused so lookups do not allocate
    RecordingAudio audio_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace engine
