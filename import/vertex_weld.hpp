// Joins vertices at the same position: each distinct position gets one number,
// in the order positions are first met. Positions are compared by value
// (0 and -0 are one position); they must be finite.
#pragma once

#include <cstdint>
#include <vector>

namespace kwo_import {

struct WeldedPositions {
    std::vector<std::uint32_t> numbers; // of each position offered
    std::vector<float> positions;       // the distinct ones by number, x, y, z each, -0 as 0
};

// `xyz`: x, y, z of each position; fewer than 2^32 - 1 of them.
WeldedPositions weldPositions(std::vector<float> xyz);

} // namespace kwo_import
