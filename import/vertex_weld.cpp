#include "vertex_weld.hpp"

#include "parallel_blocks.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <numeric>

namespace kwo_import {

namespace {

constexpr std::size_t kBlock = 1 << 14;
// Marks the index of a position met first while the others are renumbered.
constexpr std::uint32_t kFirst = std::uint32_t{1} << 31;
// Models repeat most positions several times (a triangle soup six times):
// a share's table starts smaller than its offers and grows when half full.
constexpr std::size_t kSmallestTable = 1024;

using Key = std::array<std::uint32_t, 3>;

std::uint32_t bitsOf(float value) {
    // One key for 0 and -0.
    return value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value);
}

Key keyOf(const float* p) {
    return {bitsOf(p[0]), bitsOf(p[1]), bitsOf(p[2])};
}

std::uint64_t hashOf(const Key& key) {
    std::uint64_t h = key[0] * 0x9E3779B97F4A7C15ULL;
    h ^= (h >> 29) + key[1] * 0xBF58476D1CE4E5B9ULL;
    h ^= (h >> 31) + key[2] * 0x94D049BB133111EBULL;
    return h ^ (h >> 32);
}

// The positions of one share, by the hash's top bits, each in a table with
// the offer that met it first (+ 1; 0: an empty slot). The positions are kept
// in the table so that a search stays in its thread's cache.
class ShareTable {
  public:
    explicit ShareTable(std::size_t expected)
        : slots_(std::max(kSmallestTable, std::bit_ceil(expected / 4))), mask_(slots_.size() - 1) {}

    // The first offer of the position `key`, offered by i; i itself when it is the first.
    std::uint32_t firstOf(const Key& key, std::uint32_t i) {
        std::size_t at = hashOf(key) & mask_;
        while (slots_[at].first != 0) {
            if (slots_[at].key == key) {
                return slots_[at].first - 1;
            }
            at = (at + 1) & mask_;
        }
        slots_[at] = {key, i + 1};
        if (2 * ++size_ > slots_.size()) {
            grow();
        }
        return i;
    }

  private:
    struct Slot {
        Key key{};
        std::uint32_t first = 0;
    };

    void grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const Slot& held : old) {
            if (held.first == 0) {
                continue;
            }
            std::size_t at = hashOf(held.key) & mask_;
            while (slots_[at].first != 0) {
                at = (at + 1) & mask_;
            }
            slots_[at] = held;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_;
    std::size_t size_ = 0;
};

// A position as a share lists it, with the offer it came from.
struct Offer {
    Key key;
    std::uint32_t index;
};

// indices[i]: the first offer of each offer's position. The offers are
// sorted by share first, so that each share's thread reads only its own, and
// its results are gathered back in order by blocks, so that no two threads
// write to the same part of `indices`.
void findFirstOffers(const float* xyz, std::size_t count, std::uint32_t* indices) {
    // The results do not depend on the number of shares: one a thread.
    const std::size_t shares = std::min<std::size_t>(workerThreads(), 255);
    const std::size_t blocks = blockCount(count, kBlock);
    // Scratch left uninitialised: each page is first touched by a thread filling it.
    std::unique_ptr<std::uint8_t[]> shareOf(new std::uint8_t[count]);
    // For each block and share, where the block's offers start in the share's list.
    std::vector<std::size_t> starts(blocks * shares, 0);
    forEachBlockOf(count, kBlock, [&](std::size_t b, Block block) {
        std::vector<std::size_t> counts(shares, 0);
        for (std::size_t i = block.begin; i < block.end; ++i) {
            const std::uint64_t top = hashOf(keyOf(xyz + 3 * i)) >> 32;
            shareOf[i] = static_cast<std::uint8_t>((top * shares) >> 32);
            ++counts[shareOf[i]];
        }
        std::copy(counts.begin(), counts.end(),
                  starts.begin() + static_cast<std::ptrdiff_t>(b * shares));
    });
    std::vector<std::size_t> listStart(shares + 1, 0);
    for (std::size_t s = 0; s < shares; ++s) {
        listStart[s + 1] = listStart[s];
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t n = starts[b * shares + s];
            starts[b * shares + s] = listStart[s + 1];
            listStart[s + 1] += n;
        }
    }
    std::unique_ptr<Offer[]> offers(new Offer[count]);
    forEachBlockOf(count, kBlock, [&](std::size_t b, Block block) {
        std::vector<std::size_t> next(starts.begin() + static_cast<std::ptrdiff_t>(b * shares),
                                      starts.begin() +
                                          static_cast<std::ptrdiff_t>((b + 1) * shares));
        for (std::size_t i = block.begin; i < block.end; ++i) {
            offers[next[shareOf[i]]++] = {keyOf(xyz + 3 * i), static_cast<std::uint32_t>(i)};
        }
    });
    forEachBlock(shares, [&](std::size_t share) {
        ShareTable table(listStart[share + 1] - listStart[share]);
        for (std::size_t j = listStart[share]; j < listStart[share + 1]; ++j) {
            offers[j].index = table.firstOf(offers[j].key, offers[j].index);
        }
    });
    forEachBlockOf(count, kBlock, [&](std::size_t b, Block block) {
        std::size_t* next = starts.data() + b * shares;
        for (std::size_t i = block.begin; i < block.end; ++i) {
            indices[i] = offers[next[shareOf[i]]++].index;
        }
    });
}

// Where each block's first offers start in the numbering, and the count.
std::vector<std::size_t> firstStarts(const std::uint32_t* indices, std::size_t count) {
    const std::size_t blocks = blockCount(count, kBlock);
    std::vector<std::size_t> starts(blocks + 1, 0);
    forEachBlockOf(count, kBlock, [&](std::size_t b, Block block) {
        std::size_t firsts = 0;
        for (std::size_t i = block.begin; i < block.end; ++i) {
            firsts += indices[i] == i ? 1 : 0;
        }
        starts[b + 1] = firsts;
    });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    return starts;
}

} // namespace

std::vector<float> weldPositions(const float* xyz, std::size_t count, std::uint32_t* indices) {
    findFirstOffers(xyz, count, indices);
    const std::vector<std::size_t> starts = firstStarts(indices, count);
    std::vector<float> positions = touchedVector<float>(3 * starts.back());
    // The first offers numbered in order and marked, then the others take
    // their first's number, then the marks go.
    forEachBlockOf(count, kBlock, [&](std::size_t b, Block block) {
        std::size_t next = starts[b];
        for (std::size_t i = block.begin; i < block.end; ++i) {
            if (indices[i] != i) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const float value = xyz[3 * i + k];
                positions[3 * next + k] = value == 0.0f ? 0.0f : value;
            }
            indices[i] = static_cast<std::uint32_t>(next++) | kFirst;
        }
    });
    forEachBlockOf(count, kBlock, [&](std::size_t, Block block) {
        for (std::size_t i = block.begin; i < block.end; ++i) {
            if ((indices[i] & kFirst) == 0) {
                indices[i] = indices[indices[i]] & ~kFirst;
            }
        }
    });
    forEachBlockOf(count, kBlock, [&](std::size_t, Block block) {
        for (std::size_t i = block.begin; i < block.end; ++i) {
            indices[i] &= ~kFirst;
        }
    });
    return positions;
}

} // namespace kwo_import
