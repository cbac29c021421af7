// Joins vertices at the same position: each distinct position gets one index,
// in the order positions are first met. Positions are compared by value
// (0 and -0 are one position); they must be finite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kwo_import {

// The index of each of `count` positions (x, y, z each) among the distinct
// ones into `indices`; returns the distinct positions, x, y, z each, -0 kept
// as 0. The work is shared among threads by the positions' hashes, each
// thread joining its share in a table small enough for its cache; the result
// is the one a single pass in order gives. Fewer than 2^31 positions.
std::vector<float> weldPositions(const float* xyz, std::size_t count, std::uint32_t* indices);

} // namespace kwo_import
