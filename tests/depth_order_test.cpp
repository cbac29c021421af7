// The far-to-near order: whole depth steps from the highest to the lowest,
// counted when their range is narrow, sorted when it is wide.
#include "view/depth_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The numbers 0..n-1 of the steps, far to near.
std::vector<std::int32_t> ordered(const std::vector<std::int32_t>& steps, CountingSpace& counts) {
    std::vector<std::int32_t> items(steps.size());
    StepRange range;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        items[i] = static_cast<std::int32_t>(i);
        range.add(steps[i]);
    }
    std::vector<std::int32_t> order(steps.size(), -1);
    const auto count = static_cast<std::int32_t>(steps.size());
    orderFarToNear(steps.data(), items.data(), count, count, range, order.data(), counts);
    return order;
}

// Every number once, steps never rising.
void expectFarToNear(const std::vector<std::int32_t>& steps,
                     const std::vector<std::int32_t>& order) {
    std::vector<std::int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(sorted[i], static_cast<std::int32_t>(i)) << "not a permutation";
    }
    for (std::size_t i = 1; i < order.size(); ++i) {
        ASSERT_GE(steps[static_cast<std::size_t>(order[i - 1])],
                  steps[static_cast<std::size_t>(order[i])])
            << "at " << i;
    }
}
} // namespace

TEST(DepthStep, IsTheFloorSaturatedWithNaNLowest) {
    const struct {
        double depth;
        std::int32_t step;
    } cases[] = {
        {10.9, 10},       {10.0, 10},        {-0.5, -1},           {-0.0, 0},
        {1e30, kMax},     {-1e30, kMin},     {2147483647.9, kMax}, {std::nan(""), kMin},
        {INFINITY, kMax}, {-INFINITY, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(depthStep(c.depth), c.step) << c.depth;
    }
}

// Depths 10.0, 10.6 and 11.2 have no consistent truncated order; by steps,
// 11.2 comes first and the two in step 10 follow.
TEST(DepthOrder, StepsGoFromFarToNear) {
    CountingSpace counts;
    const std::vector<std::int32_t> steps = {depthStep(10.0), depthStep(10.6), depthStep(11.2)};
    const std::vector<std::int32_t> order = ordered(steps, counts);
    EXPECT_EQ(order[0], 2);
    expectFarToNear(steps, order);
    EXPECT_EQ(ordered({3, 5}, counts), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(ordered({7}, counts), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(ordered({}, counts).empty());
}

// The items go where their steps put them, whatever they are.
TEST(DepthOrder, ItemsTakeThePlacesOfTheirSteps) {
    CountingSpace counts;
    const std::int32_t steps[] = {2, 9, 5, 9};
    const std::int32_t items[] = {40, 41, 42, 43};
    StepRange range;
    for (std::int32_t step : steps) {
        range.add(step);
    }
    std::int32_t order[4] = {};
    orderFarToNear(steps, items, 4, 4, range, order, counts);
    EXPECT_TRUE((order[0] == 41 && order[1] == 43) || (order[0] == 43 && order[1] == 41));
    EXPECT_EQ(order[2], 42);
    EXPECT_EQ(order[3], 40);
}

TEST(DepthOrder, NarrowAndWideRangesGiveTheSameOrder) {
    CountingSpace counts;
    std::mt19937 random(11);
    const struct {
        const char* name;
        std::int32_t count;
        std::int32_t lowest, highest;
    } cases[] = {
        {"one step", 500, 4, 4},
        {"counted", 5000, -300, 300},
        {"just countable", 100, 0, 100 + 1023},
        {"just too wide", 100, 0, 100 + 1024},
        {"sorted", 3000, -2000000000, 2000000000},
        {"wider than any count is counted", 200000, 0, 70000},
        {"the whole range", 50, kMin, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_int_distribution<std::int32_t> step(c.lowest, c.highest);
        std::vector<std::int32_t> steps(static_cast<std::size_t>(c.count));
        for (std::int32_t& s : steps) {
            s = step(random);
        }
        steps[0] = c.lowest;
        steps[1] = c.highest;
        const std::vector<std::int32_t> order = ordered(steps, counts);
        expectFarToNear(steps, order);
    }
}

// The counting space is sized on the first call for the longest list to come
// and reused: later calls, whatever their steps and counts up to that, do not
// allocate.
TEST(DepthOrder, CountingSpaceGrowsOnceForTheLongestList) {
    constexpr std::int32_t kMost = 2000;
    CountingSpace counts;
    std::vector<std::int32_t> steps(kMost);
    std::vector<std::int32_t> items(kMost);
    std::vector<std::int32_t> order(kMost);
    for (std::int32_t i = 0; i < kMost; ++i) {
        steps[static_cast<std::size_t>(i)] = (i * 7) % 1500;
        items[static_cast<std::size_t>(i)] = i;
    }
    const std::int32_t* space = nullptr;
    std::size_t bytes = 0;
    // Short lists first, as a frame with few visible faces gives them.
    for (std::int32_t count : {10, 300, kMost, 1999, 1}) {
        SCOPED_TRACE(count);
        StepRange range;
        for (std::int32_t i = 0; i < count; ++i) {
            range.add(steps[static_cast<std::size_t>(i)]);
        }
        orderFarToNear(steps.data(), items.data(), count, kMost, range, order.data(), counts);
        const std::vector<std::int32_t> part(steps.begin(), steps.begin() + count);
        expectFarToNear(part, std::vector<std::int32_t>(order.begin(), order.begin() + count));
        if (space == nullptr) {
            space = counts.counts.data();
            bytes = counts.counts.reservedBytes();
        }
        EXPECT_EQ(counts.counts.data(), space);
        EXPECT_EQ(counts.counts.reservedBytes(), bytes);
    }
}
