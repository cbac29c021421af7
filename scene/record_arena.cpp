/*
 * Slow path and release of a bump allocator: chunks form a list headed by the newest, and only
 * that one is carved from, so room left in the previous chunk stays unused until release.
 */
#include "scene/record_arena.hpp"

#include <algorithm>
#include <new>

void* RecordArena::allocateInNewChunk(std::size_t size, std::size_t alignment) {
    // A request too large for the chunk due gets a chunk of its own size.
    const std::size_t header = sizeof(Chunk);
    if (size > static_cast<std::size_t>(-1) - header - alignment) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = std::max(nextChunkBytes_, header + alignment + size);
    auto* memory = static_cast<unsigned char*>(::operator new(bytes));
    newest_ = ::new (memory) Chunk{newest_, bytes};
    reserved_ += bytes;
    next_ = memory + header;
    end_ = memory + bytes;
    nextChunkBytes_ = std::min(nextChunkBytes_ * 2, kLargestChunkBytes);
    // Cannot come back here: the chunk has room for size plus alignment, and padding is at most
    // alignment - 1.
    return allocate(size, alignment);
}

void RecordArena::release() {
    while (newest_ != nullptr) {
        Chunk* chunk = newest_;
        newest_ = chunk->older;
        ::operator delete(static_cast<void*>(chunk));
    }
    next_ = nullptr;
    end_ = nullptr;
    nextChunkBytes_ = kFirstChunkBytes;
    reserved_ = 0;
}
