// Joins vertices at the same position: each distinct position gets one number,
// in the order positions are first met. Positions are compared by value
// (0 and -0 are one position); they must be finite.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kwo_import {

class VertexWeld {
  public:
    // `expected`: about how many positions will be offered.
    explicit VertexWeld(std::size_t expected);

    // The number of each of `count` positions (x, y, z each) into `numbers`;
    // a position not met before gets the next one. Fewer than 2^32 - 1
    // distinct positions.
    void numbersOf(const float* xyz, std::size_t count, std::uint32_t* numbers);

    // The distinct positions by number, x, y, z each, -0 kept as 0.
    std::vector<float> takePositions() { return std::move(positions_); }

  private:
    using Key = std::array<std::uint32_t, 3>;
    struct Slot {
        Key key{};
        std::uint32_t number = 0; // + 1; 0: an empty slot
    };

    std::uint32_t numberOf(const float* p, const Key& key, std::uint64_t hash);
    void grow();

    std::vector<Slot> slots_;
    std::size_t mask_;
    std::vector<float> positions_;
};

} // namespace kwo_import
