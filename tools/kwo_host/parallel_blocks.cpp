/*
 * Runs numbered blocks of work on a pool of threads started at first need, with the calling thread
 * taking blocks too. The caller publishes a round under a mutex, the helpers draw block numbers
 * from one shared atomic counter, and the caller waits until each helper has reported back. When
 * the pool is taken, or the call comes from a pool thread, the blocks run in order on the caller
 * instead.
 */
#include "parallel_blocks.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kwo_import {

namespace {

// Set on the pool's threads: work they start runs on them alone.
thread_local bool onPoolThread = false;

// Threads kept for the life of the program: starting them costs more than
// many of the steps they run.
class Pool {
  public:
    // Threads start in the body, when the members declared after threads_ are initialised too,
    // since serve() reads them at once.
    explicit Pool(unsigned helpers) {
        for (unsigned t = 0; t < helpers; ++t) {
            threads_.emplace_back([this] { serve(); });
        }
    }
    ~Pool() {
        {
            const std::lock_guard lock(mutex_);
            // Set under the mutex, so a helper that has tested the condition but is not yet asleep
            // cannot miss the wake-up.
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // False when another caller has the pool: then the work is the caller's.
    bool run(std::size_t blocks, const std::function<void(std::size_t)>& work) {
        const std::unique_lock busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) {
            return false;
        }
        failures_.assign(blocks, nullptr);
        next_ = 0;
        {
            const std::lock_guard lock(mutex_);
            work_ = &work;
            blocks_ = blocks;
            // Each helper has to report, even one that finds no block left, so none skips a round
            // or still uses `work` after run() returns.
            running_ = threads_.size();
            ++round_;
        }
        wake_.notify_all();
        take(work, blocks);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return running_ == 0; });
        work_ = nullptr;
        lock.unlock();
        // Blocks after a failed one still run; the caller gets the failure with the lowest block
        // number.
        for (const std::exception_ptr& failure : failures_) {
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
        return true;
    }

  private:
    void serve() {
        onPoolThread = true;
        std::uint64_t seen = 0;
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || round_ != seen; });
            if (quit_) {
                return;
            }
            seen = round_;
            const std::function<void(std::size_t)>& work = *work_;
            const std::size_t blocks = blocks_;
            lock.unlock();
            take(work, blocks);
            lock.lock();
            if (--running_ == 0) {
                done_.notify_one();
            }
        }
    }

    // Blocks one after another until none are left.
    void take(const std::function<void(std::size_t)>& work, std::size_t blocks) {
        // Each thread draws one number past the end before it stops: 10 blocks on 4 threads leave
        // next_ at 14.
        for (std::size_t b = next_++; b < blocks; b = next_++) {
            try {
                work(b);
            } catch (...) {
                failures_[b] = std::current_exception();
            }
        }
    }

    std::mutex busy_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void(std::size_t)>* work_ = nullptr;
    std::size_t blocks_ = 0;
    std::size_t running_ = 0;
    std::uint64_t round_ = 0;
    bool quit_ = false;
    std::atomic<std::size_t> next_ = 0;
    std::vector<std::exception_ptr> failures_;
};

} // namespace

// hardware_concurrency() may give 0 for unknown; the clamp makes it 1, and forEachBlock then stays
// serial.
unsigned workerThreads() {
    static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    return threads;
}

void forEachBlock(std::size_t blocks, const std::function<void(std::size_t)>& work) {
    if (blocks > 1 && workerThreads() > 1 && !onPoolThread) {
        // One helper fewer than workerThreads(), because the caller works as well.
        static Pool pool(workerThreads() - 1);
        if (pool.run(blocks, work)) {
            return;
        }
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        work(b);
    }
}

void touchPages(void* begin, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The start rounds up and the end down, leaving whole pages inside the buffer: with 4096-byte
    // pages, address 4097 and 8192 bytes give first 2 and last 3, one page.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page;
    if (last <= first) {
        return;
    }
    // Only a hint: where the kernel does not take it, the pages fault later.
    forEachBlockOf(last - first, 64, [&](std::size_t, Block block) {
        ::madvise(reinterpret_cast<void*>((first + block.begin) * page),
                  (block.end - block.begin) * page, MADV_POPULATE_WRITE);
    });
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace kwo_import
