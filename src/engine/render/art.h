#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>
#include "engine/core/math.h"
#include "engine/render/image.h"

namespace engine {

/// Index of a piece of art in the ArtLibrary; 0 is "no art".
using ArtId = uint32_t;

/// One rasterised piece of art: a picture and the size it is drawn at.
struct Art {
    std::string name;
    Image image;
    Vec2 size{1, 1};  ///< drawn size in world units (sprites) or canvas pixels (UI images)
    bool ui = false;  ///< drawn on the canvas (the art's "space" is "ui")
};

/// All art of the game, built at load from vector descriptions in content/art.
/// Art is rasterised at a pixel density chosen at load so it stays crisp on the real screen.
class ArtLibrary {
public:
    ArtLibrary() { arts_.push_back({}); }  // slot 0 = no art
    ArtId add(Art a) { arts_.push_back(std::move(a)); return ArtId(arts_.size() - 1); }
    ArtId find(std::string_view name) const {
        for (size_t i = 1; i < arts_.size(); ++i) if (arts_[i].name == name) return ArtId(i);
        return 0;
    }
    const Art& get(ArtId id) const { return arts_[id < arts_.size() ? id : 0]; }
    /// Replaces a piece's picture (built later, or freed once a backend holds its own copy).
    void set_image(ArtId id, Image image) { if (id > 0 && id < arts_.size()) arts_[id].image = std::move(image); }
    /// Replaces a whole entry (one named ahead of its file, once the file is read).
    void replace(ArtId id, Art a) { if (id > 0 && id < arts_.size()) arts_[id] = std::move(a); }
    size_t size() const { return arts_.size(); }
private:
    std::vector<Art> arts_;
};

/// Rasterises one vector art description (see content/art/README.md for the format) into an
/// image at `pixels_per_unit`. Throws ContentError-compatible std::runtime_error on a bad shape.
Art rasterize_art(const std::string& name, const nlohmann::json& def, float pixels_per_unit);
/// The same checks as rasterize_art, and the size, without drawing: an Art with no image.
Art check_art(const std::string& name, const nlohmann::json& def);

}  // namespace engine
