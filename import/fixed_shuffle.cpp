/*
 * Turns generator outputs into bounded numbers, drawing again until one passes the threshold.
 */
#include "fixed_shuffle.hpp"

namespace kwo_import {

std::uint32_t drawBelow(std::mt19937& bits, std::uint32_t bound) {
    // The subtraction wraps to 2^32 - bound, which has the same remainder; bound 6 gives 4.
    const std::uint32_t thrownBack = (0u - bound) % bound; // 2^32 mod bound
    for (;;) {
        const auto draw = static_cast<std::uint32_t>(bits());
        if (draw >= thrownBack) {
            return draw % bound;
        }
    }
}

} // namespace kwo_import
