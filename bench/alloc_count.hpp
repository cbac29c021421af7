// Heap allocations made by the calling thread, counted by the benchmark
// binary's own allocation functions, and the heap bytes the thread holds.
#pragma once

#include <cstdint>

namespace alloc_count {

// False under the address sanitizer, which keeps the allocation functions to
// itself: then nothing is counted.
bool counting();

// Allocations (malloc, calloc, realloc, operator new) by this thread so far.
std::uint64_t allocations();

// Bytes of the blocks this thread allocated and has not freed, as the C
// library sized them.
std::int64_t liveBytes();

} // namespace alloc_count
