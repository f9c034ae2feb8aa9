#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "engine/audio/synth.h"
#include "engine/content/content_db.h"

namespace engine {

/// The pictures and sounds of loaded content, built from their descriptions at the display's
/// density. Content loads quickly with sizes only; the slow part (rasterising art, synthesising
/// sound and music) happens here, piece by piece. Building a piece is a pure function of its
/// description and the density, so pieces can be built in any order and on any thread; only
/// `take` touches the content, and only on the thread that runs the frames.
class ContentBuild {
public:
    enum class Kind : uint8_t { Art, Clip };
    struct Piece {
        Kind kind;
        uint32_t id;  ///< ArtId or ClipId
    };

    /// Which pieces a build lists.
    enum class Part : uint8_t {
        Everything,
        FirstScene,       ///< the first scene's sounds and art (the rest may not be read yet)
        AfterFirstScene,  ///< everything else
    };

    /// Lists the pieces of `db`: first the sounds and art the first scene uses (so the boot
    /// screen can show early), then music (the longest pieces), art, and the other sounds.
    /// Pictures over `max_picture_pixels` (0: no limit) are built at a lower density that fits.
    ContentBuild(const ContentDb& db, float world_pixels_per_unit, float ui_scale, double max_picture_pixels = 0,
                 Part part = Part::Everything);
    ContentBuild(const ContentBuild&) = delete;
    ContentBuild& operator=(const ContentBuild&) = delete;

    size_t size() const { return pieces_.size(); }
    const Piece& piece(size_t i) const { return pieces_[i]; }
    /// How many of the first pieces are the first scene's sounds (wanted before it loads).
    size_t first_scene_sounds() const { return first_sounds_; }

    /// Builds piece `i`. Safe to call from any thread, at most once per piece.
    void build(size_t i) noexcept;
    /// Builds a slice of piece `i` (music comes in many; everything else in one); true once it
    /// is built. For a thread that draws frames in between; one piece at a time.
    bool build_step(size_t i) noexcept;
    /// Moves built piece `i` into `db`; false with the content problem in `error` when its
    /// description could not be built.
    bool take(size_t i, ContentDb& db, std::string& error);

private:
    struct Result {
        Image image;
        Clip clip;
        std::string error;
        std::unique_ptr<MusicSynthesis> music;  ///< a loop being built slice by slice
    };
    /// Whether a piece is a large picture (its rasterising needs tens of megabytes of scratch).
    bool large(const Piece& p) const;
    /// Pixels per unit (world art) or per canvas pixel (UI art) that piece `p` is built at.
    float density(const Piece& p) const;

    const ContentDb& db_;
    float world_ppu_, ui_scale_;
    double max_pixels_;
    std::mutex large_one_at_a_time_;  ///< keeps the peak memory of parallel building small
    std::vector<Piece> pieces_;
    std::vector<Result> results_;
    size_t first_sounds_ = 0;
};

}  // namespace engine
