/*
 * Checks that `read_decimal_exactly` either gives the same bits as `strtod` and stops at the same
 * character, or returns false and leaves its outputs alone. `strtod` on the same text is the
 * reference throughout. Fixed lists cover texts that must be accepted and texts that must be
 * turned down, and random decimals cover the ground between.
 */
#include <gtest/gtest.h>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include "engine/content/decimal_number.h"

namespace {

// What the C library makes of the same text, to compare bit for bit.
struct Full {
    double value;
    size_t length;
};
Full full_conversion(const std::string& s) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return {v, static_cast<size_t>(end - s.c_str())};
}

// The assertion leaves only this helper, so a caller's loop goes on with its next text. Bits are
// compared because -0.0 == 0.0 would hide a lost sign.
void expect_same_as_full(const std::string& s) {
    double v = 123.0;
    const char* end = nullptr;
    ASSERT_TRUE(engine::read_decimal_exactly(s.c_str(), v, end)) << s;
    Full f = full_conversion(s);
    EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(f.value)) << s << " gave " << v;
    EXPECT_EQ(static_cast<size_t>(end - s.c_str()), f.length) << s;
}

TEST(DecimalNumber, ReadsShortDecimalsAsTheFullConversionDoes) {
    // Text after the number is left unread: "12abc" gives 12 with length 2.
    for (const char* s : {"0", "-0", "-0.0", "+7", "0.35", "-12.5", "25e-2", "1E+3", "0e500", "00.5",
                          "9007199254740992", "123456789e22", "1e-22", "0.1", "0.3", "2.25e-8",
                          "4.35", "123456789012345e-19", "12abc", "3.5]", "1e5,", "-0.000000000000000000001"})
        expect_same_as_full(s);
}

TEST(DecimalNumber, LeavesWhatOneOperationCannotGiveExactlyToTheFullConversion) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, and 10^22 is the largest power of
    // ten it holds exactly, so 1e23 is refused. "0x10" must not be read as 0, since `strtod` makes
    // it 16.
    for (const char* s : {"", "-", ".5", " 1", "1.", "1.e5", "1e", "1e+", "0x10", "inf", "nan", "-inf",
                          "9007199254740993", "12345678901234567890", "1e23", "1e-23", "0e5000",
                          "0.44200000000000006", "1e99999999999"}) {
        double v = 123.0;
        const char* end = nullptr;
        EXPECT_FALSE(engine::read_decimal_exactly(s, v, end)) << s;
        EXPECT_EQ(v, 123.0) << s;
        EXPECT_EQ(end, nullptr) << s;
    }
}

// Random decimals of every length, point position and exponent the fast path takes: each one
// it accepts must match the correctly rounded conversion exactly, and it must accept most.
TEST(DecimalNumber, AgreesWithTheFullConversionOnRandomDecimals) {
    // The fixed seed gives the same texts on every run.
    std::mt19937_64 rng(8);
    int accepted = 0, tried = 0;
    for (; tried < 200000; ++tried) {
        int digits = 1 + static_cast<int>(rng() % 19);
        std::string s = rng() % 2 ? "-" : "";
        std::string body;
        for (int i = 0; i < digits; ++i) body += static_cast<char>('0' + rng() % 10);
        // Positions 0 and `size` add no point, so no text starts or ends with one.
        size_t point = rng() % (body.size() + 1);
        if (point > 0 && point < body.size()) body.insert(point, ".");
        s += body;
        if (rng() % 2) s += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
        double v;
        const char* end;
        if (!engine::read_decimal_exactly(s.c_str(), v, end)) continue;
        ++accepted;
        Full f = full_conversion(s);
        ASSERT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(f.value)) << s;
        ASSERT_EQ(static_cast<size_t>(end - s.c_str()), f.length) << s;
    }
    // Without this, a function that refused everything would pass.
    EXPECT_GT(accepted, tried / 2);
}

}  // namespace
