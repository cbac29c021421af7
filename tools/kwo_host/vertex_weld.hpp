// Joins vertices at the same position: each distinct position gets one index,
// in the order positions are first met. Positions are compared by value
// (0 and -0 are one position); they must be finite.
#pragma once

#include <cstdint>
#include <vector>

namespace kwo_import {

class VertexWeld {
  public:
    // About how many positions will be offered; the table grows as needed.
    explicit VertexWeld(std::size_t expected);

    // The index of (x, y, z) among the positions so far; a new one is appended.
    std::uint32_t indexOf(float x, float y, float z);

    // indexOf for each of `count` positions (x, y, z each) into `indices`.
    // Their places in the table are fetched ahead, a few at a time, so that
    // the waits for memory overlap.
    void indicesOf(const float* xyz, std::size_t count, std::uint32_t* indices);

    // The distinct positions, x, y, z each; taken out of the weld.
    std::vector<float> takePositions() { return std::move(positions_); }
    std::size_t size() const { return positions_.size() / 3; }

  private:
    // Each place holds a position's index + 1 (0: empty); the position itself
    // is compared where it is kept, so that the table is small enough to stay
    // in the cache, and the positions met lately are there too.
    // Positions offered together, with the places their search starts at.
    static constexpr std::size_t kAhead = 16;
    struct Batch {
        std::size_t n = 0;
        std::uint32_t bits[kAhead][3];
        std::size_t start[kAhead];
    };

    void locate(const float* xyz, std::size_t n, Batch& batch) const;
    void grow();
    bool holds(std::uint32_t slot, const std::uint32_t (&bits)[3]) const;
    std::size_t slotOf(const std::uint32_t (&bits)[3]) const;
    std::size_t slotFrom(std::size_t slot, const std::uint32_t (&bits)[3]) const;
    std::uint32_t claim(std::size_t slot, const float* xyz);

    std::vector<float> positions_;
    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
};

} // namespace kwo_import
