#include "parallel_blocks.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kwo_import {

namespace {

// Set on the pool's threads: work they start runs on them alone.
thread_local bool onPoolThread = false;

// One call's blocks, taken one after another by whichever threads come.
struct Job {
    std::uint64_t round;
    const std::function<void(std::size_t)>* work;
    std::size_t blocks;
    std::atomic<std::size_t> next = 0;
    std::vector<std::exception_ptr> failures;

    void take() {
        for (std::size_t b = next++; b < blocks; b = next++) {
            try {
                (*work)(b);
            } catch (...) {
                failures[b] = std::current_exception();
            }
        }
    }
};

// Threads kept for the life of the program: starting them costs more than
// many of the steps they run. After a job they watch for the next one a
// little while before they sleep, since waking a sleeping thread takes
// longer than many steps too.
class Pool {
  public:
    explicit Pool(unsigned helpers) {
        for (unsigned t = 0; t < helpers; ++t) {
            threads_.emplace_back([this] { serve(); });
        }
    }
    ~Pool() {
        quit_ = true;
        wakeAll();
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
        Job job{round_ + 1, &work, blocks, 0, std::vector<std::exception_ptr>(blocks)};
        job_ = &job;
        round_ = job.round;
        if (sleeping_ > 0) {
            wakeAll();
        }
        job.take();
        // No helper starts on the job after this; wait for those on it.
        job_ = nullptr;
        while (inside_ > 0) {
            std::this_thread::yield();
        }
        for (const std::exception_ptr& failure : job.failures) {
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
        return true;
    }

  private:
    static constexpr auto kWatch = std::chrono::milliseconds(1);

    void wakeAll() {
        { const std::lock_guard lock(mutex_); }
        wake_.notify_all();
    }

    void serve() {
        onPoolThread = true;
        std::uint64_t seen = 0;
        while (!quit_) {
            waitForRound(seen);
            seen = round_;
            // Counted as inside before looking, so that run() waits for it.
            ++inside_;
            if (Job* job = job_; job != nullptr && job->round == seen) {
                job->take();
            }
            --inside_;
        }
    }

    void waitForRound(std::uint64_t seen) {
        const auto until = std::chrono::steady_clock::now() + kWatch;
        while (round_ == seen && !quit_) {
            if (std::chrono::steady_clock::now() > until) {
                std::unique_lock lock(mutex_);
                ++sleeping_;
                wake_.wait(lock, [&] { return round_ != seen || quit_; });
                --sleeping_;
                return;
            }
            std::this_thread::yield();
        }
    }

    std::mutex busy_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    std::atomic<Job*> job_ = nullptr;
    std::atomic<std::uint64_t> round_ = 0;
    std::atomic<int> inside_ = 0;
    std::atomic<int> sleeping_ = 0;
    std::atomic<bool> quit_ = false;
};

} // namespace

unsigned workerThreads() {
    static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    return threads;
}

void forEachBlock(std::size_t blocks, const std::function<void(std::size_t)>& work) {
    if (blocks > 1 && workerThreads() > 1 && !onPoolThread) {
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
