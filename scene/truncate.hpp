// Float-to-integer conversions that are defined for every input. The core's
// arithmetic relies on IEEE semantics: a zero-length normal becomes NaN, a
// number too large for a float becomes an infinity.
#pragma once

#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

// Truncation toward zero that saturates at the int32 range; NaN gives 0.
constexpr std::int32_t truncToInt32(double v) {
    if (v != v) {
        return 0;
    }
    if (v <= -2147483649.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (v >= 2147483648.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

constexpr std::int32_t saturateToInt32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (v > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}
