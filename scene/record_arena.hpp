// Memory for the records a scene builds itself, taken in allocation order from
// large chunks, so that the points and faces of a mesh lie next to each other
// in file order and a frame walks them through the caches the way it reads
// them. Nothing is freed one object at a time: release() gives back every
// chunk at once, and destroying what was placed there is the owner's job.
#pragma once

#include <cstddef>
#include <cstdint>

class RecordArena {
  public:
    // The first chunk is small, so that a scene of a few records stays small;
    // each further one doubles up to the largest size.
    static constexpr std::size_t kFirstChunkBytes = 4096;
    static constexpr std::size_t kLargestChunkBytes = std::size_t{1} << 20;

    RecordArena() = default;
    ~RecordArena() { release(); }
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // size bytes aligned to `alignment`, a power of two; throws std::bad_alloc
    // as new does when no chunk can be had.
    void* allocate(std::size_t size, std::size_t alignment) {
        const std::size_t padding =
            static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(next_)) & (alignment - 1);
        if (static_cast<std::size_t>(end_ - next_) < padding + size) {
            return allocateInNewChunk(size, alignment);
        }
        unsigned char* at = next_ + padding;
        next_ = at + size;
        return at;
    }

    // Frees every chunk; the next allocation starts over with a small one.
    void release();

    // Bytes of every chunk held, their headers included.
    std::size_t reservedBytes() const { return reserved_; }

  private:
    struct Chunk {
        Chunk* older;
        std::size_t bytes;
    };

    void* allocateInNewChunk(std::size_t size, std::size_t alignment);

    Chunk* newest_ = nullptr;
    unsigned char* next_ = nullptr;
    unsigned char* end_ = nullptr;
    std::size_t nextChunkBytes_ = kFirstChunkBytes;
    std::size_t reserved_ = 0;
};
