#include "view/depth_order.hpp"

#include <algorithm>

namespace {
// Counting covers a range of up to the count plus this many steps, and never
// more than kMostSteps.
constexpr std::int64_t kSpareSteps = 1024;
constexpr std::int64_t kMostSteps = 65536;

// Neighbouring entries mostly share a step. Counting them into one set of
// counters would make each count wait for the one before, so entries are
// counted into kSets sets in turn and the sets added up after.
constexpr std::int32_t kSets = 4;

// The order as a comparison sort gives it, in place: by number first, then
// each number replaced by its item.
void sortFarToNear(const std::int32_t* steps, const std::int32_t* items, std::int32_t count,
                   std::int32_t* order) {
    for (std::int32_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    std::sort(order, order + count, [steps](std::int32_t p, std::int32_t q) {
        return steps[p] > steps[q] || (steps[p] == steps[q] && p < q);
    });
    for (std::int32_t i = 0; i < count; ++i) {
        order[i] = items[order[i]];
    }
}
} // namespace

void orderFarToNear(const std::int32_t* steps, const std::int32_t* items, std::int32_t count,
                    std::int32_t most, StepRange range, std::int32_t* order, CountingSpace& space) {
    if (count <= 0) {
        return;
    }
    const std::int64_t width = std::int64_t{range.highest} - range.lowest + 1;
    const std::int64_t countable = std::min(std::int64_t{count} + kSpareSteps, kMostSteps);
    if (width <= countable && std::max(most, count) > space.sizedFor) {
        const std::int64_t slots = std::min(std::max(2 * width, kSpareSteps), kMostSteps);
        if (space.counts.size() < kSets * slots) {
            space.counts.resize(static_cast<std::int32_t>(kSets * slots));
        }
        space.sizedFor = std::max(most, count);
    }
    if (width > countable || kSets * width > space.counts.size()) {
        sortFarToNear(steps, items, count, order);
        return;
    }
    // Slot s of a set counts its entries s steps below the highest.
    const std::int32_t top = range.highest;
    const auto slots = static_cast<std::int32_t>(width);
    std::int32_t* const c = space.counts.data();
    std::fill(c, c + kSets * slots, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        ++c[(i % kSets) * slots + (top - steps[i])];
    }
    std::int32_t start = 0;
    for (std::int32_t s = 0; s < slots; ++s) {
        std::int32_t n = 0;
        for (std::int32_t k = 0; k < kSets; ++k) {
            n += c[k * slots + s];
        }
        c[s] = start;
        start += n;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        order[c[top - steps[i]]++] = items[i];
    }
}
