#include "engine/content/decimal_number.h"
#include <cstdint>

namespace engine {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Every power of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;

}  // namespace

bool read_decimal_exactly(const char* text, double& value, const char*& end) {
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (!is_digit(*p)) return false;
    // "0x1p3" is hexadecimal to the full conversion.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;

    uint64_t mantissa = 0;
    int digits = 0;  // significant ones: leading zeros do not count
    int scale = 0;   // the power of ten the mantissa is multiplied by
    auto take_digit = [&](char c) {
        if (mantissa == 0 && c == '0') return true;
        if (++digits > 19) return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        return true;
    };
    for (; is_digit(*p); ++p)
        if (!take_digit(*p)) return false;
    if (*p == '.') {
        // "1." is a number to the full conversion; leave such forms to it.
        if (!is_digit(p[1])) return false;
        for (++p; is_digit(*p); ++p) {
            if (!take_digit(*p)) return false;
            --scale;
        }
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (*q == '-' || *q == '+') exponent_negative = *q++ == '-';
        if (!is_digit(*q)) return false;
        int exponent = 0;
        for (; is_digit(*q); ++q) {
            exponent = exponent * 10 + (*q - '0');
            if (exponent > 1000) return false;
        }
        scale += exponent_negative ? -exponent : exponent;
        p = q;
    }

    double magnitude;
    if (mantissa == 0) {
        magnitude = 0.0;
    } else {
        if (mantissa > kMaxExactMantissa || scale > kMaxExactPower || scale < -kMaxExactPower) return false;
        double m = static_cast<double>(mantissa);
        magnitude = scale >= 0 ? m * kExactPowers[scale] : m / kExactPowers[-scale];
    }
    value = negative ? -magnitude : magnitude;
    end = p;
    return true;
}

}  // namespace engine
