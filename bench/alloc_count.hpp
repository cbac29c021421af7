// Heap allocations made by the calling thread, counted by the benchmark
// binary's own allocation functions.
#pragma once

#include <cstdint>

namespace alloc_count {

// False under the address sanitizer, which keeps the allocation functions to
// itself: then nothing is counted.
bool counting();

// Allocations (malloc, calloc, realloc, operator new) by this thread so far.
std::uint64_t allocations();

} // namespace alloc_count
