#pragma once
#include <cstdint>
#include <random>

namespace engine {

/// The game's one random generator. Both range functions include both ends.
class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    /// Uniform integer in [a, b]; a > b gives a.
    int range(int a, int b) {
        if (b <= a) return a;
        std::uniform_int_distribution<int> d(a, b);
        return d(gen_);
    }
    /// Uniform float in [a, b]: both end values can come out.
    float range(float a, float b) {
        uint32_t u = uint32_t(gen_() & 0xffffffffu);
        double t = double(u) / 4294967295.0;
        return float(a + (b - a) * t);
    }
private:
    std::mt19937_64 gen_;
};

}  // namespace engine
