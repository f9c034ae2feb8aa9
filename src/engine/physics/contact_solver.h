#pragma once
#include <cstdint>
#include <span>
#include <vector>
#include "engine/physics/collider.h"
#include "engine/physics/layer_matrix.h"

namespace engine {

/// One trigger contact event between two objects, identified by their keys (a < b).
struct ContactEvent {
    enum class Kind : uint8_t { Begin, Stay, End };
    Kind kind;
    uint64_t a, b;
};

/// Finds overlapping proxies each frame and diffs them against the previous frame's pairs.
/// Events come out sorted by (a, b) so delivery order is deterministic.
/// Steady state allocates nothing: all buffers keep their capacity between frames.
class ContactSolver {
public:
    void set_layers(const LayerMatrix& m) { layers_ = m; }
    const LayerMatrix& layers() const { return layers_; }

    /// proxies: every enabled collider on an active object, as positioned now.
    /// Appends this frame's begin/stay/end events to out (which it clears first).
    void update(std::span<const ContactProxy> proxies, std::vector<ContactEvent>& out);

    /// Forget every pair (used by tests and when the whole world is reset).
    void clear();

    /// Pairs overlapping after the last update, sorted.
    const std::vector<std::pair<uint64_t, uint64_t>>& current_pairs() const { return pairs_; }

private:
    LayerMatrix layers_;
    std::vector<std::pair<uint64_t, uint64_t>> pairs_, prev_;
    // broadphase scratch owned by the implementation
    struct Grid;
    std::vector<uint32_t> scratch_a_, scratch_b_, cell_start_, cell_items_, stamp_;
    std::vector<std::vector<uint32_t>> by_layer_;
    uint32_t stamp_value_ = 0;
};

/// Narrow-phase overlap of two placed shapes (touching counts as overlapping).
bool overlaps(const ContactProxy& a, const ContactProxy& b);

}  // namespace engine
