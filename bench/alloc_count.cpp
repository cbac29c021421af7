// Replacement allocation functions that count each call on the calling thread:
// the malloc family, forwarding to the C library's own entry points; operator
// new reaches it through malloc. The address sanitizer owns every allocation
// function, so under it nothing is replaced and nothing counted.
#include "alloc_count.hpp"

#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORX_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORX_COUNT_MALLOC 0
#endif
#endif
#ifndef ORX_COUNT_MALLOC
#define ORX_COUNT_MALLOC 1
#endif

namespace {
// Plain static thread-local storage: reading it never allocates.
thread_local std::uint64_t t_allocations = 0;
thread_local std::int64_t t_liveBytes = 0;
} // namespace

namespace alloc_count {
bool counting() {
    return ORX_COUNT_MALLOC != 0;
}
std::uint64_t allocations() {
    return t_allocations;
}
std::int64_t liveBytes() {
    return t_liveBytes;
}
} // namespace alloc_count

#if ORX_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

namespace {
std::int64_t sizeOf(void* block) {
    return block == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(block));
}
void* counted(void* block) {
    ++t_allocations;
    t_liveBytes += sizeOf(block);
    return block;
}
} // namespace

void* malloc(std::size_t size) {
    return counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size) {
    return counted(__libc_calloc(count, size));
}
void* realloc(void* block, std::size_t size) {
    const std::int64_t before = sizeOf(block);
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr || size == 0) {
        t_liveBytes -= before;
    }
    return counted(moved);
}
void free(void* block) {
    t_liveBytes -= sizeOf(block);
    __libc_free(block);
}
}
#endif
