// Arrays of non-owning record pointers. They hold exactly `count` slots (one
// slot while still empty) and grow by one slot per insertion, keeping order.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>

template <class T>
T** newRecordArray() {
    return static_cast<T**>(std::malloc(sizeof(T*)));
}

// Grows the array to count + 1 slots; realloc lets the allocator skip the copy.
// On failure the array and count are left as they were and false is returned.
template <class T>
bool growRecordArray(T**& array, std::int32_t count) {
    if (count == std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    void* grown = std::realloc(static_cast<void*>(array), sizeof(T*) * (std::size_t(count) + 1));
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
