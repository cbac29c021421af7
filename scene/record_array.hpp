// Arrays of non-owning record pointers. They grow by one slot per insertion,
// keeping order; underneath, the storage doubles whenever the count reaches a
// power of two, so that reading a large mesh does not copy its arrays over and
// over. How much is reserved follows from the count alone, which is why every
// insertion must pass the array's true count.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

// Slots reserved for an array of `count` records: one while it is empty, the
// smallest power of two that holds them after that.
constexpr std::size_t recordArrayCapacity(std::int32_t count) {
    return count <= 1 ? 1 : std::bit_ceil(static_cast<std::size_t>(count));
}

template <class T>
T** newRecordArray() {
    return static_cast<T**>(std::malloc(sizeof(T*) * recordArrayCapacity(0)));
}

// Makes room for slot `count`; realloc lets the allocator skip the copy. An
// array already freed (null) is allocated again.
// On failure the array and count are left as they were and false is returned.
template <class T>
bool growRecordArray(T**& array, std::int32_t count) {
    if (count == std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    if (array != nullptr && recordArrayCapacity(count) > static_cast<std::size_t>(count)) {
        return true;
    }
    const std::size_t slots = recordArrayCapacity(count + 1);
    if (slots > std::numeric_limits<std::size_t>::max() / sizeof(T*)) {
        return false;
    }
    void* grown = std::realloc(static_cast<void*>(array), sizeof(T*) * slots);
    if (grown == nullptr) {
        return false;
    }
    array = static_cast<T**>(grown);
    return true;
}

template <class T>
bool appendRecord(T**& array, std::int32_t& count, T* record) {
    if (!growRecordArray(array, count)) {
        return false;
    }
    array[count++] = record;
    return true;
}

template <class T>
void freeRecordArray(T**& array) {
    std::free(static_cast<void*>(array));
    array = nullptr;
}
