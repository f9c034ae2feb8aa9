#pragma once
#include <cstdint>
#include <random>

namespace engine {

/// The game's one random generator. Both range functions include both ends.
///
/// The engine (Mersenne Twister, 64-bit) is defined bit for bit by C++ itself, but the standard
/// distributions are not: each library maps the raw output to a range its own way. So the
/// mapping is ours, and a seed plays the same game with any compiler and library.
class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }

    /// Uniform integer in [a, b]; a > b gives a.
    int range(int a, int b) {
        if (b <= a) return a;
        const uint64_t span = uint64_t(int64_t(b) - int64_t(a)) + 1;  // 2 .. 2^32
        return int(int64_t(a) + int64_t(below(span)));
    }

    /// Uniform float in [a, b]: both end values can come out.
    float range(float a, float b) {
        const uint32_t u = uint32_t(gen_() & 0xffffffffu);
        const double t = double(u) / 4294967295.0;
        // Product and sum are separate roundings; the build keeps the compiler from fusing them.
        const double step = double(b - a) * t;
        const double v = double(a) + step;
        return float(v);
    }

private:
    /// Uniform in [0, span) without bias: the high half of a 64x64 product, rejecting the few
    /// low halves that would favour some results (Lemire's multiply-and-reject method).
    uint64_t below(uint64_t span) {
        uint64_t hi = 0;
        uint64_t lo = mul_wide(gen_(), span, hi);
        if (lo < span) {
            const uint64_t threshold = (0 - span) % span;
            while (lo < threshold) lo = mul_wide(gen_(), span, hi);
        }
        return hi;
    }

    /// Full 128-bit product of x and y from 32-bit halves: low half returned, high half in hi.
    static uint64_t mul_wide(uint64_t x, uint64_t y, uint64_t& hi) {
        const uint64_t x0 = x & 0xffffffffu, x1 = x >> 32;
        const uint64_t y0 = y & 0xffffffffu, y1 = y >> 32;
        const uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
        const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
        return (mid << 32) | (p00 & 0xffffffffu);
    }

    std::mt19937_64 gen_;
};

}  // namespace engine
