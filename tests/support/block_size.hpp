// How much the C library reserved for a heap block, to see how arrays grow.
#pragma once

#include <cstddef>
#include <malloc.h>

// At least what was asked for.
inline std::size_t blockSize(const void* block) {
#ifdef _WIN32
    return _msize(const_cast<void*>(block));
#else
    return malloc_usable_size(const_cast<void*>(block));
#endif
}
