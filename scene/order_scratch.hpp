// Scratch space of a frame pass's far-to-near orderings (view/depth_order.hpp),
// kept with the scene so that no pass after the first at a size allocates.
#pragma once

#include "scene/column.hpp"

#include <cstdint>

// The counters of the ordering. They are sized when a call brings a longer
// list than any before (`most`, the longest its caller will bring), to twice
// that call's range of steps and room for 1024 at least; later calls never
// size them again, and a range they do not cover is sorted instead. So no
// frame after the first at a size allocates, and the counters stay as small
// as the depths allow.
struct CountingSpace {
    Column<std::int32_t> counts;
    std::int32_t sizedFor = -1;
};

struct OrderScratch {
    Column<std::int32_t> meshKeys;
    Column<std::int32_t> meshIndex;
    Column<std::int32_t> meshOrder;
    CountingSpace counting;
};
