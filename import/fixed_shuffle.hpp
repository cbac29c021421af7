// A shuffle that puts things in the same order on every target: mt19937's
// outputs are the same in every C++ library, but std::shuffle and the
// standard distributions turn them into positions each in its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace kwo_import {

// Uniform in [0, bound), bound > 0: the draws below 2^32 mod bound are
// thrown back, so that every remainder is as likely.
std::uint32_t drawBelow(std::mt19937& bits, std::uint32_t bound);

// Fisher-Yates from the last item down. Fewer than 2^32 items.
template <class T>
void fixedShuffle(std::vector<T>& items, std::uint32_t seed) {
    std::mt19937 bits(seed);
    for (std::size_t i = items.size(); i > 1; --i) {
        std::swap(items[i - 1], items[drawBelow(bits, static_cast<std::uint32_t>(i))]);
    }
}

} // namespace kwo_import
