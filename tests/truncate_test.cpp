/*
 * Pins down two conversions to 32-bit integers: doubles lose their fraction toward zero and stop
 * at the range's ends, with NaN giving 0, and 64-bit integers are clamped to the same range.
 */
#include "scene/truncate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TruncToInt32, IsDefinedForEveryInput) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const double inf = std::numeric_limits<double>::infinity();
    // 2147483647.9 still truncates to kMax itself, while 2147483648.0 is the first whole number
    // beyond it.
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {-25.6, -25},
        {2147483647.9, kMax},
        {2147483648.0, kMax},
        {1e39, kMax},
        {inf, kMax},
        {-2147483648.9, kMin},
        {-2147483649.0, kMin},
        {-inf, kMin},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncToInt32(c.in), c.out) << c.in;
    }
}

TEST(SaturateToInt32, ClampsToTheRange) {
    EXPECT_EQ(saturateToInt32(5), 5);
    // The low 32 bits of 2^40 are zero, so plain narrowing would give 0 here.
    EXPECT_EQ(saturateToInt32(std::int64_t{1} << 40), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturateToInt32(-(std::int64_t{1} << 40)), std::numeric_limits<std::int32_t>::min());
}
