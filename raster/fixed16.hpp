// Signed 16.16 fixed point, the number format of every line and edge walk.
//
// The raw value is kept in 64 bits. Screen positions can be any int32 (a point
// near the camera plane projects far off the screen), and their 16.16 form, the
// differences between two of them and a slope times a row count would leave a
// 32-bit word. Wherever the 32-bit arithmetic does not overflow, the 64-bit
// results are the same bit for bit: products, truncating divisions, sums and
// the arithmetic shift agree in both widths.
#pragma once

#include <cstdint>

struct Fixed16_16 {
    static constexpr int kFractionBits = 16;
    static constexpr std::int64_t kOne = std::int64_t{1} << kFractionBits;

    std::int64_t raw = 0; // value × 65536

    static constexpr Fixed16_16 fromInt(std::int64_t value) { return {value * kOne}; }

    // The floor of the value: the shift keeps the sign, and no rounding half is
    // added. Callers only ask for positions between the two ends of their walk,
    // which lie in the int32 range.
    constexpr std::int32_t integerPart() const {
        return static_cast<std::int32_t>(raw >> kFractionBits);
    }

    constexpr Fixed16_16& operator+=(Fixed16_16 step) {
        raw += step.raw;
        return *this;
    }

    // Taking `steps` steps at once adds exactly what as many single steps add.
    constexpr void advance(Fixed16_16 step, std::int64_t steps) { raw += step.raw * steps; }
};

// Change per step of a quantity that changes by `rise` over `run` steps,
// truncated toward zero. A run of 0 is not divided: nothing ever steps along
// such a walk, so its slope is 0.
constexpr Fixed16_16 fixedSlope(std::int64_t rise, std::int64_t run) {
    if (run == 0) {
        return {};
    }
    return {rise * Fixed16_16::kOne / run};
}
