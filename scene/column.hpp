// One column of a structure of arrays: a growable block of plain values, the
// way a mesh keeps its coordinates, corners and normals. It grows through
// realloc, which can extend a large block without copying it, and gives back
// what it does not need once the mesh is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>

template <class T>
class Column {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    Column() = default;
    ~Column() { std::free(data_); }
    Column(const Column&) = delete;
    Column& operator=(const Column&) = delete;

    std::int32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::int32_t i) { return data_[i]; }
    const T& operator[](std::int32_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // Room for `count` values; throws std::bad_alloc as new does.
    void reserve(std::int32_t count) {
        if (count > capacity_) {
            reallocate(count);
        }
    }

    void push_back(const T& value) {
        if (size_ == capacity_) {
            grow();
        }
        data_[size_++] = value;
    }

    // The first `count` values; new ones are left as they come.
    void resize(std::int32_t count) {
        reserve(count);
        size_ = count;
    }

    void assign(std::int32_t count, const T& value) {
        resize(count);
        for (std::int32_t i = 0; i < count; ++i) {
            data_[i] = value;
        }
    }

    void shrinkToFit() {
        if (capacity_ > size_) {
            if (size_ == 0) {
                release();
            } else {
                reallocate(size_);
            }
        }
    }

    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

    // Bytes held, for the memory a model takes.
    std::size_t reservedBytes() const { return sizeof(T) * static_cast<std::size_t>(capacity_); }

  private:
    void grow() {
        constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
        if (capacity_ == kMost) {
            throw std::bad_alloc();
        }
        const std::int32_t doubled = capacity_ > kMost / 2 ? kMost : 2 * capacity_;
        reallocate(doubled < 16 ? 16 : doubled);
    }

    void reallocate(std::int32_t count) {
        if (static_cast<std::size_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_alloc();
        }
        void* grown = std::realloc(data_, sizeof(T) * static_cast<std::size_t>(count));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(grown);
        capacity_ = count;
    }

    T* data_ = nullptr;
    std::int32_t size_ = 0;
    std::int32_t capacity_ = 0;
};
