#include "vertex_weld.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kwo_import {

namespace {

// Models repeat most positions several times (a triangle soup six times):
// the table starts smaller than the positions offered and grows when half full.
constexpr std::size_t kSmallestTable = 1024;
// Positions looked up together: their slots are asked for from memory all at
// once before the first is needed, rather than one wait after another.
constexpr std::size_t kBatch = 64;

// One key for 0 and -0. Copied rather than std::bit_cast, which emscripten's
// C++ library lacks.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return value == 0.0f ? 0u : bits;
}

std::array<std::uint32_t, 3> keyOf(const float* p) {
    return {bitsOf(p[0]), bitsOf(p[1]), bitsOf(p[2])};
}

std::uint64_t hashOf(const std::array<std::uint32_t, 3>& key) {
    std::uint64_t h = key[0] * 0x9E3779B97F4A7C15ULL;
    h ^= (h >> 29) + key[1] * 0xBF58476D1CE4E5B9ULL;
    h ^= (h >> 31) + key[2] * 0x94D049BB133111EBULL;
    return h ^ (h >> 32);
}

} // namespace

VertexWeld::VertexWeld(std::size_t expected)
    : slots_(std::max(kSmallestTable, std::bit_ceil(expected / 4))), mask_(slots_.size() - 1) {}

void VertexWeld::numbersOf(const float* xyz, std::size_t count, std::uint32_t* numbers) {
    std::uint64_t hashes[kBatch];
    for (std::size_t first = 0; first < count; first += kBatch) {
        const std::size_t n = std::min(kBatch, count - first);
        for (std::size_t i = 0; i < n; ++i) {
            hashes[i] = hashOf(keyOf(xyz + 3 * (first + i)));
            __builtin_prefetch(&slots_[hashes[i] & mask_]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const float* p = xyz + 3 * (first + i);
            numbers[first + i] = numberOf(p, keyOf(p), hashes[i]);
        }
    }
}

std::uint32_t VertexWeld::numberOf(const float* p, const Key& key, std::uint64_t hash) {
    std::size_t at = hash & mask_;
    for (; slots_[at].number != 0; at = (at + 1) & mask_) {
        const Key& held = slots_[at].key;
        if (held[0] == key[0] && held[1] == key[1] && held[2] == key[2]) {
            return slots_[at].number - 1;
        }
    }
    const auto number = static_cast<std::uint32_t>(positions_.size() / 3);
    slots_[at] = {key, number + 1};
    for (int k = 0; k < 3; ++k) {
        positions_.push_back(p[k] == 0.0f ? 0.0f : p[k]);
    }
    if (2 * (std::size_t{number} + 1) > slots_.size()) {
        grow();
    }
    return number;
}

void VertexWeld::grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& held : old) {
        if (held.number == 0) {
            continue;
        }
        std::size_t at = hashOf(held.key) & mask_;
        while (slots_[at].number != 0) {
            at = (at + 1) & mask_;
        }
        slots_[at] = held;
    }
}

} // namespace kwo_import
