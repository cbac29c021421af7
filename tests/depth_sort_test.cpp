// The depth sort: bounded under any comparison, stable under a consistent one,
// linear on the nearly ordered input that frame after frame gives it.
#include "view/depth_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {
struct Item {
    int key;
};

// Pointers to a pool of items with the given keys, in the given order.
class Items {
  public:
    explicit Items(const std::vector<int>& keys) : pool_(keys.size()) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            pool_[i].key = keys[i];
            order.push_back(&pool_[i]);
        }
    }
    std::int32_t count() const { return static_cast<std::int32_t>(order.size()); }
    // New keys by creation index, whatever the current order.
    void setKeys(const std::vector<int>& keys) {
        for (std::size_t i = 0; i < pool_.size(); ++i) {
            pool_[i].key = keys[i];
        }
    }

    std::vector<Item*> order;

  private:
    std::vector<Item> pool_;
};

std::int32_t byKey(const Item* p, const Item* q) {
    return p->key - q->key;
}

std::vector<Item*> stableSorted(std::vector<Item*> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Item* p, const Item* q) { return byKey(p, q) < 0; });
    return items;
}

std::vector<int> randomKeys(std::size_t n, int range, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> key(0, range - 1);
    std::vector<int> keys(n);
    for (int& k : keys) {
        k = key(random);
    }
    return keys;
}

std::vector<int> ascending(std::size_t n) {
    std::vector<int> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = static_cast<int>(i);
    }
    return keys;
}

// Counts the calls it answers; the sort copies its comparator, so the count lives outside.
struct CountingByKey {
    long* calls;
    std::int32_t operator()(const Item* p, const Item* q) const {
        ++*calls;
        return byKey(p, q);
    }
};

long comparisonsToSort(std::vector<Item*>& order) {
    long calls = 0;
    std::vector<Item*> scratch;
    depthSort(order.data(), static_cast<std::int32_t>(order.size()), scratch,
              CountingByKey{&calls});
    return calls;
}
} // namespace

TEST(DepthSort, FinishesAndKeepsEveryElementWhateverTheComparisonSays) {
    constexpr std::int32_t kExtremes[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 0, 1,
                                          std::numeric_limits<std::int32_t>::max()};
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 7u, 16u, 33u, 100u, 1000u}) {
        for (std::uint32_t seed = 0; seed < 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " seed=" << seed);
            Items items(ascending(n));
            const std::vector<Item*> before = items.order;
            std::mt19937 random(seed);
            std::uniform_int_distribution<std::size_t> pick(0, std::size(kExtremes) - 1);
            std::vector<Item*> scratch;
            depthSort(items.order.data(), items.count(), scratch,
                      [&](const Item*, const Item*) { return kExtremes[pick(random)]; });
            std::vector<Item*> after = items.order;
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before); // a permutation: every element exactly once
        }
    }
}

TEST(DepthSort, MatchesTheStableSortUnderAConsistentComparison) {
    const struct {
        const char* name;
        std::vector<int> keys;
    } cases[] = {
        {"empty", {}},
        {"one", {4}},
        {"two in order", {1, 2}},
        {"two out of order", {2, 1}},
        {"two equal", {3, 3}},
        {"descending with equal keys", {9, 9, 8, 7, 7, 7, 3, 1, 1}},
        {"sawtooth", {1, 2, 3, 0, 1, 2, 0, 1, 2, 3, 4, 0}},
        {"few distinct keys", randomKeys(500, 4, 1)},
        {"many duplicates", randomKeys(777, 40, 2)},
        {"mostly distinct", randomKeys(2048, 1 << 20, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Items items(c.keys);
        const std::vector<Item*> expected = stableSorted(items.order);
        std::vector<Item*> scratch;
        depthSort(items.order.data(), items.count(), scratch, byKey);
        EXPECT_EQ(items.order, expected);
    }
}

TEST(DepthSort, OrderedAndReversedInputTakeOneScan) {
    constexpr std::size_t n = 1000;
    Items ordered(ascending(n));
    EXPECT_EQ(comparisonsToSort(ordered.order), long{n - 1});

    std::vector<int> reversed = ascending(n);
    std::reverse(reversed.begin(), reversed.end());
    Items items(reversed);
    EXPECT_EQ(comparisonsToSort(items.order), long{n - 1});
    EXPECT_EQ(items.order, stableSorted(items.order));
}

TEST(DepthSort, NearlyOrderedInputTakesAboutOneComparisonPerElement) {
    constexpr std::size_t n = 4096;
    std::vector<int> keys = ascending(n);
    for (std::size_t i = 100; i + 1 < n; i += 500) { // eight neighbours swapped
        std::swap(keys[i], keys[i + 1]);
    }
    Items items(keys);
    const std::vector<Item*> expected = stableSorted(items.order);
    EXPECT_LE(comparisonsToSort(items.order), long{n + n / 20});
    EXPECT_EQ(items.order, expected);
}

// Depths of points round a circle, ordered in one frame and turned by one
// degree for the next, the way the faces of a turning model arrive: the near
// and the far side drift apart by a few ranks everywhere, so the order holds
// many short runs. Resorting it costs a fraction of sorting it afresh.
TEST(DepthSort, OneDegreeTurnCostsFarLessThanAFreshSort) {
    constexpr std::size_t n = 3000;
    auto depthsAt = [](double turn) {
        std::vector<int> keys(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double angle = 2.0 * std::numbers::pi * double(i) / n + turn;
            keys[i] = static_cast<int>(std::lround(100000.0 * std::sin(angle)));
        }
        return keys;
    };
    Items items(depthsAt(0.0));
    comparisonsToSort(items.order);
    items.setKeys(depthsAt(std::numbers::pi / 180.0)); // the order stays as the last frame left it
    std::vector<Item*> shuffled = items.order;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    const std::vector<Item*> expected = stableSorted(items.order);

    const long fresh = comparisonsToSort(shuffled);
    EXPECT_LE(comparisonsToSort(items.order), fresh * 6 / 10);
    EXPECT_EQ(items.order, expected);
}

TEST(DepthSort, WorstCaseStaysWithinNLogN) {
    constexpr std::size_t n = 1 << 12; // log2 n = 12
    for (std::uint32_t seed = 0; seed < 5; ++seed) {
        Items items(randomKeys(n, 1 << 30, seed));
        const std::vector<Item*> expected = stableSorted(items.order);
        EXPECT_LE(comparisonsToSort(items.order), long{n * 12 * 5 / 4});
        EXPECT_EQ(items.order, expected);
    }
}

TEST(DepthSort, ScratchGrowsOnlyForALongerArray) {
    Items items(randomKeys(200, 50, 7));
    std::vector<Item*> scratch;
    depthSort(items.order.data(), 100, scratch, byKey);
    ASSERT_EQ(scratch.size(), 100u);
    const Item* const* buffer = scratch.data();
    for (std::int32_t count : {100, 50, 2, 100}) {
        std::shuffle(items.order.begin(), items.order.end(), std::mt19937(count));
        depthSort(items.order.data(), count, scratch, byKey);
        EXPECT_EQ(scratch.size(), 100u);
        EXPECT_EQ(scratch.data(), buffer);
    }
    depthSort(items.order.data(), 200, scratch, byKey);
    EXPECT_EQ(scratch.size(), 200u);
}
