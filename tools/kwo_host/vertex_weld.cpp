#include "vertex_weld.hpp"

#include <algorithm>
#include <bit>

namespace kwo_import {

namespace {

// Models repeat most positions several times (a triangle soup six times):
// the table starts smaller than the offer and grows when half full.
constexpr std::size_t kSmallestTable = 1024;

std::uint32_t bitsOf(float value) {
    // One key for 0 and -0.
    return value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value);
}

std::size_t hashOf(const std::uint32_t (&bits)[3]) {
    std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ULL;
    h ^= (h >> 29) + bits[1] * 0xBF58476D1CE4E5B9ULL;
    h ^= (h >> 31) + bits[2] * 0x94D049BB133111EBULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

} // namespace

VertexWeld::VertexWeld(std::size_t expected)
    : slots_(std::max(kSmallestTable, std::bit_ceil(expected / 4)), 0), mask_(slots_.size() - 1) {
    positions_.reserve(3 * expected);
}

bool VertexWeld::holds(std::uint32_t slot, const std::uint32_t (&bits)[3]) const {
    // The positions kept are 0 for -0 already, so their bits are their keys.
    const float* p = positions_.data() + 3 * std::size_t{slot - 1};
    return std::bit_cast<std::uint32_t>(p[0]) == bits[0] &&
           std::bit_cast<std::uint32_t>(p[1]) == bits[1] &&
           std::bit_cast<std::uint32_t>(p[2]) == bits[2];
}

std::size_t VertexWeld::slotOf(const std::uint32_t (&bits)[3]) const {
    return slotFrom(hashOf(bits) & mask_, bits);
}

std::size_t VertexWeld::slotFrom(std::size_t slot, const std::uint32_t (&bits)[3]) const {
    while (slots_[slot] != 0 && !holds(slots_[slot], bits)) {
        slot = (slot + 1) & mask_;
    }
    return slot;
}

// The index in the slot, or a new one for the position when the slot is empty.
std::uint32_t VertexWeld::claim(std::size_t at, const float* xyz) {
    std::uint32_t& slot = slots_[at];
    if (slot != 0) {
        return slot - 1;
    }
    const auto index = static_cast<std::uint32_t>(size());
    for (int k = 0; k < 3; ++k) {
        positions_.push_back(xyz[k] == 0.0f ? 0.0f : xyz[k]);
    }
    slot = index + 1;
    return index;
}

std::uint32_t VertexWeld::indexOf(float x, float y, float z) {
    const float xyz[3] = {x, y, z};
    const std::uint32_t bits[3] = {bitsOf(x), bitsOf(y), bitsOf(z)};
    const std::uint32_t index = claim(slotOf(bits), xyz);
    if (2 * size() > slots_.size()) {
        grow();
    }
    return index;
}

void VertexWeld::locate(const float* xyz, std::size_t n, Batch& batch) const {
    batch.n = n;
    for (std::size_t i = 0; i < n; ++i) {
        const float* p = xyz + 3 * i;
        batch.bits[i][0] = bitsOf(p[0]);
        batch.bits[i][1] = bitsOf(p[1]);
        batch.bits[i][2] = bitsOf(p[2]);
        batch.start[i] = hashOf(batch.bits[i]) & mask_;
        __builtin_prefetch(&slots_[batch.start[i]]);
    }
}

void VertexWeld::indicesOf(const float* xyz, std::size_t count, std::uint32_t* indices) {
    // Each batch's places are fetched while the batch before is joined.
    Batch batches[2];
    locate(xyz, std::min(kAhead, count), batches[0]);
    for (std::size_t first = 0, now = 0; first < count; first += kAhead, now ^= 1) {
        Batch& batch = batches[now];
        // No growth inside a batch: the places found stay the places.
        if (2 * (size() + batch.n) > slots_.size()) {
            while (2 * (size() + batch.n) > slots_.size()) {
                grow();
            }
            locate(xyz + 3 * first, batch.n, batch);
        }
        if (const std::size_t next = first + kAhead; next < count) {
            locate(xyz + 3 * next, std::min(kAhead, count - next), batches[now ^ 1]);
        }
        for (std::size_t i = 0; i < batch.n; ++i) {
            indices[first + i] =
                claim(slotFrom(batch.start[i], batch.bits[i]), xyz + 3 * (first + i));
        }
    }
}

void VertexWeld::grow() {
    slots_.assign(slots_.size() * 2, 0);
    mask_ = slots_.size() - 1;
    // Every position is distinct: each goes to the first free place from its hash.
    for (std::size_t v = 0; v < size(); ++v) {
        const float* p = positions_.data() + 3 * v;
        const std::uint32_t bits[3] = {bitsOf(p[0]), bitsOf(p[1]), bitsOf(p[2])};
        std::size_t slot = hashOf(bits) & mask_;
        while (slots_[slot] != 0) {
            slot = (slot + 1) & mask_;
        }
        slots_[slot] = static_cast<std::uint32_t>(v + 1);
    }
}

} // namespace kwo_import
