// Work spread over the machine's cores in blocks of items. The blocks are cut
// by a fixed size, not by the number of threads, so whatever a step computes
// block by block comes out the same on any machine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace kwo_import {

// How many threads the import's steps use at most.
unsigned workerThreads();

struct Block {
    std::size_t begin;
    std::size_t end;
};

inline std::size_t blockCount(std::size_t items, std::size_t blockSize) {
    return (items + blockSize - 1) / blockSize;
}

inline Block blockOf(std::size_t block, std::size_t items, std::size_t blockSize) {
    return {block * blockSize, std::min(items, (block + 1) * blockSize)};
}

// Calls work(b) for each b in [0, blocks), on up to workerThreads() threads,
// the calling one among them. An exception thrown by a block is thrown again
// here once all have finished: the one of the first such block.
void forEachBlock(std::size_t blocks, const std::function<void(std::size_t)>& work);

// forEachBlock over [0, items) cut into blocks of blockSize; work(b, block).
template <class Work>
void forEachBlockOf(std::size_t items, std::size_t blockSize, Work&& work) {
    forEachBlock(blockCount(items, blockSize),
                 [&](std::size_t b) { work(b, blockOf(b, items, blockSize)); });
}

// Faults in the pages of [begin, begin + bytes) on several threads: the
// first touch of a fresh page is slow, and slower one thread at a time.
void touchPages(void* begin, std::size_t bytes);

// n value-initialised elements in memory touched by touchPages first.
template <class T>
std::vector<T> touchedVector(std::size_t n) {
    std::vector<T> v;
    v.reserve(n);
    touchPages(v.data(), n * sizeof(T));
    v.resize(n);
    return v;
}

} // namespace kwo_import
