#include "out_of_memory.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#endif

#if defined(KWO_HOST_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kwo_host {

namespace {

extern "C" void outOfMemory() {
    std::_Exit(kOutOfMemory);
}

#if defined(KWO_HOST_ASAN)
// ASan's own allocator stands for the address-space limit, whose shadow
// memory would not fit under it: its reports of memory run out, and its
// watch on the resident size, end the child as a failed allocation would;
// any other report (UBSan's too) stays a crash.
volatile bool sawOtherReport = false;
volatile bool sawMemoryReport = false;
extern "C" void onAsanReport(const char* report) {
    const bool memory = std::strstr(report, "out-of-memory") != nullptr ||
                        std::strstr(report, "allocation-size-too-big") != nullptr;
    sawMemoryReport = memory;
    sawOtherReport = !memory;
}

// The watch on the resident size dies without a report, from a thread of
// its own; UBSan's reports die on the thread that found the fault.
bool onTheWatchThread() {
    return static_cast<pid_t>(syscall(SYS_gettid)) != getpid();
}

extern "C" void onAsanDeath() {
    const bool memory = sawMemoryReport || (!sawOtherReport && onTheWatchThread());
    std::_Exit(memory ? kOutOfMemory : kSanitizerFault);
}
#endif

#if defined(_WIN32)
// A crash ends the child with its exception's code: Wine ends a stack
// overflow that reaches no filter with status 0, which would tell nothing.
LONG WINAPI endWithException(EXCEPTION_POINTERS* crash) {
    TerminateProcess(GetCurrentProcess(), crash->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

} // namespace

void endCrashesWithTheirCode() {
#if defined(_WIN32)
    SetUnhandledExceptionFilter(endWithException);
#endif
}

void catchOutOfMemory() {
    std::set_new_handler(outOfMemory);
#if defined(KWO_HOST_ASAN)
    __asan_set_error_report_callback(onAsanReport);
    __sanitizer_set_death_callback(onAsanDeath);
#endif
}

void limitSanitizerMemory(std::vector<std::string>& env, const FenceLimits& limits) {
#if defined(KWO_HOST_ASAN)
    const std::string mb = std::to_string(limits.memoryBytes >> 20);
    std::string options = "ASAN_OPTIONS=";
    for (auto it = env.begin(); it != env.end(); ++it) {
        if (it->rfind(options, 0) == 0) {
            options = *it + ":";
            env.erase(it);
            break;
        }
    }
    env.push_back(options + "max_allocation_size_mb=" + mb + ":hard_rss_limit_mb=" + mb);
#else
    (void)env;
    (void)limits;
#endif
}

} // namespace kwo_host
