#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kMaxLayers = 16;

/// Which collider layers can touch. Symmetric; pairs that can never matter are skipped outright.
class LayerMatrix {
public:
    void set(int a, int b, bool on = true) { rows_[a][b] = on; rows_[b][a] = on; }
    bool test(int a, int b) const { return rows_[a][b]; }
    /// Layer names from content, index = layer number.
    std::vector<std::string> names;
    int index_of(const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i) if (names[i] == name) return int(i);
        return -1;
    }
private:
    std::array<std::bitset<kMaxLayers>, kMaxLayers> rows_{};
};

}  // namespace engine
