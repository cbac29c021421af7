// Replacement allocation functions that count each call on the calling thread:
// the malloc family, forwarding to the C library's own entry points; operator
// new reaches it through malloc. The address sanitizer owns every allocation
// function, so under it nothing is replaced and nothing counted.
#include "alloc_count.hpp"

#include <cstddef>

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
} // namespace

namespace alloc_count {
bool counting() {
    return ORX_COUNT_MALLOC != 0;
}
std::uint64_t allocations() {
    return t_allocations;
}
} // namespace alloc_count

#if ORX_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) {
    ++t_allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++t_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    ++t_allocations;
    return __libc_realloc(block, size);
}
void free(void* block) {
    __libc_free(block);
}
}
#endif
