#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "engine/render/image.h"
#include "engine/services/platform.h"

namespace engine {

namespace sdl { class TtfFont; }

/// Default face for all text in the game.
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/// TrueType text into plain images, for software rendering (the headless backend's
/// screenshots). Needs no window or video subsystem.
class SdlTextRasterizer : public TextRasterizer {
public:
    /// Null (and a reason in `error`, if given) when the font cannot be opened.
    static std::unique_ptr<SdlTextRasterizer> create(const std::string& font_path = kDefaultFontPath,
                                                     std::string* error = nullptr);
    ~SdlTextRasterizer() override;
    /// White glyphs, coverage in alpha; one line is as tall as the font's line height so text
    /// centred on its image is centred on its line. Empty text gives an empty image.
    Image render(std::string_view utf8, int pixel_size) override;

private:
    SdlTextRasterizer();
    std::unique_ptr<sdl::TtfFont> font_;
};

}  // namespace engine
