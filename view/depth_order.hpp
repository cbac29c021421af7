// Far-to-near order by depth, for the painter's drawing of meshes and faces.
//
// The depth comparisons truncate their differences: depths less than one
// apart count as equal, and equality is not transitive. What a far-to-near
// order needs is only that no entry comes after one at least one unit nearer
// than itself. Ordering by whole depth steps (the floor of the depth) gives
// that: an entry of a higher step is farther than every entry of a lower one,
// and entries of one step lie less than one apart, so among themselves any
// order will do. The steps are ordered by counting them, in time linear in
// the count, whatever the last frame's order was; a range of steps too wide
// for counting is sorted instead.
#pragma once

#include "scene/order_scratch.hpp"

#include <cstdint>
#include <limits>

// The whole depth step of a depth: its floor, saturated to the int32 range;
// NaN gets the lowest step, so it is drawn last. Inline and without a call
// to floor, which SSE2 has no instruction for.
inline std::int32_t depthStep(double depth) {
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    const double known = depth == depth ? depth : kLowest;
    const double held = known < kLowest ? kLowest : (known > kHighest ? kHighest : known);
    const auto truncated = static_cast<std::int32_t>(held);
    return static_cast<double>(truncated) > held ? truncated - 1 : truncated;
}

// The lowest and highest step of a list.
struct StepRange {
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    std::int32_t highest = std::numeric_limits<std::int32_t>::min();

    void add(std::int32_t step) {
        lowest = step < lowest ? step : lowest;
        highest = step > highest ? step : highest;
    }
};

// order[0..count) becomes items[0..count), item i at step steps[i], from
// the highest step to the lowest. `range` holds every step; `most` is the
// longest list the caller will bring (see CountingSpace).
void orderFarToNear(const std::int32_t* steps, const std::int32_t* items, std::int32_t count,
                    std::int32_t most, StepRange range, std::int32_t* order, CountingSpace& space);
