// The locks of an effect instance. On Windows a critical section: the
// module's C++ runtime may come without a thread library (the release's does,
// so that it runs on Windows XP), and the system's lock is recursive, which
// the load lock needs. Elsewhere the standard library's.
#pragma once

#if defined(_WIN32)
#include "module/win32.hpp"
#else
#include <mutex>
#endif

namespace orx_module {

#if defined(_WIN32)
class EffectLock {
  public:
    EffectLock() { InitializeCriticalSection(&section_); }
    ~EffectLock() { DeleteCriticalSection(&section_); }
    EffectLock(const EffectLock&) = delete;
    EffectLock& operator=(const EffectLock&) = delete;

    void lock() { EnterCriticalSection(&section_); }
    void unlock() { LeaveCriticalSection(&section_); }

  private:
    CRITICAL_SECTION section_;
};
using RecursiveEffectLock = EffectLock;
#else
using EffectLock = std::mutex;
using RecursiveEffectLock = std::recursive_mutex;
#endif

} // namespace orx_module
