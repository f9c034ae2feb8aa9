#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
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

    /// Makes room for `proxies` colliders and as many pairs up front.
    void reserve(size_t proxies);

    /// Forget every pair (used by tests and when the whole world is reset).
    void clear();

    /// Pairs overlapping after the last update, sorted.
    const std::vector<std::pair<uint64_t, uint64_t>>& current_pairs() const { return pairs_; }

private:
    using Pair = std::pair<uint64_t, uint64_t>;
    /// World-space bounding box of one proxy.
    struct Bounds { float min_x, min_y, max_x, max_y; };
    /// A proxy as the broadphase sees it, stored contiguously per layer.
    struct Item {
        Bounds bounds;
        uint32_t proxy;  ///< index into this update's proxies
    };
    /// One layer's items this update, in proxy order. The storage only grows and is written
    /// without being cleared first, so a frame pays nothing for room it does not use.
    struct Layer {
        std::unique_ptr<Item[]> items;
        uint32_t size = 0, capacity = 0;
        std::span<const Item> view() const { return {items.get(), size}; }
        void make_room(size_t n);
    };
    /// One layer's items filed into a uniform grid sized from the layer, rebuilt when needed.
    struct Grid {
        /// Items filed in cells, grouped by cell, row by row: each side of their bounds, and their proxy.
        std::vector<float> min_x, min_y, max_x, max_y;
        std::vector<uint32_t> proxy;
        std::vector<uint32_t> cell_start;  ///< per cell, offset of its first item; [cells] = total
        std::vector<Item> oversize;        ///< items too big or too far out to file; only the first
        uint32_t oversize_count = 0;       ///< oversize_count count
        float origin_x = 0, origin_y = 0, inverse_cell = 1;
        int width = 1, height = 1;         ///< cells a side
        int reach_x = 0, reach_y = 0;      ///< most cells a filed item reaches past its own
        bool built = false;                ///< built during the current update
    };

    void gather(std::span<const ContactProxy> proxies, std::bitset<kMaxLayers> layers, int storm = -1);
    void sweep_layers(std::span<const ContactProxy> proxies, std::bitset<kMaxLayers> layers);
    void gather_sweep_queries(int layer);
    void test_bound_hits(std::span<const ContactProxy> proxies);
    bool predict_sweep_queries(std::span<const ContactProxy> proxies);
    bool prediction_held(int storm);
    void build_grid(int layer);
    /// A grid query, and its number among the layer's own items when a layer is tested against itself.
    struct Query {
        Item item;
        uint32_t index;
    };
    /// Looks up count queries, query_at(k) giving each, in the layer's grid.
    template <typename QueryAt>
    void query_grid(uint32_t count, QueryAt query_at, int layer, bool same_layer);
    void sweep(const Item& q, int layer);
    /// This update's pairs in order, as sort_found leaves them: as pairs, or packed one to a
    /// word (the bits every pair shares taken out), which unpack restores.
    struct Sorted {
        const Pair* pairs = nullptr;
        const uint64_t* words = nullptr;
        uint64_t first_high = 0, second_high = 0, second_mask = 0;
        int second_bits = 0;
        Pair unpack(size_t k) const {
            return {first_high | (second_bits >= 64 ? 0 : words[k] >> second_bits), second_high | (words[k] & second_mask)};
        }
    };
    Sorted sort_found();
    template <typename PairAt>
    void merge_events(size_t n, PairAt pair_at, std::vector<ContactEvent>& out);

    LayerMatrix layers_;
    std::vector<Pair> pairs_, prev_;
    /// This update's overlaps as found, before sorting; only the first found_count_ count.
    std::vector<Pair> found_, sort_scratch_;
    size_t found_count_ = 0;
    std::vector<uint64_t> words_;  ///< pairs packed into single sort keys, and their scratch
    std::array<std::array<uint32_t, 256>, 8> digit_count_;  ///< radix sort histograms
    std::array<uint32_t, 3 << 10> wide_digit_count_;        ///< the same for three wider digits
    std::array<Layer, kMaxLayers> items_;
    std::array<Grid, kMaxLayers> grids_;
    static constexpr uint32_t kOversize = ~uint32_t(0);
    std::vector<uint32_t> cell_of_;  ///< cell of each item while a grid is built, or kOversize
    std::vector<uint32_t> cursor_;   ///< next free place in each cell while a grid is built
    std::bitset<kMaxLayers> sweep_plan_;        ///< layers to sweep next update, if still right
    std::array<uint32_t, kMaxLayers> swept_sizes_{};  ///< members of each layer swept this update
    std::vector<Item> sweep_queries_;           ///< the colliders swept layers are tested against
    /// (query, member) proxies whose bounds meet, from sweeps, scans and grids alike; the
    /// overlap test runs over all of them at the end.
    std::vector<std::pair<uint32_t, uint32_t>> bound_hits_;
    size_t bound_hits_count_ = 0;
    int predicted_layer_ = -1;                  ///< storm layer next update, -1 for none
    std::vector<uint32_t> predicted_queries_;   ///< where its partners are expected, in proxy order
    std::vector<Item> held_queries_;            ///< its partners as filed, to check the guess
};

/// Narrow-phase overlap of two placed shapes (touching counts as overlapping).
bool overlaps(const ContactProxy& a, const ContactProxy& b);

}  // namespace engine
