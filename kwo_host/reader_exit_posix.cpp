#include "reader_exit_posix.hpp"

#include <cerrno>
#include <sys/wait.h>
#include <time.h>

namespace kwo_host {

std::optional<int> exitWithin(pid_t pid, std::chrono::steady_clock::time_point deadline,
                              const volatile std::sig_atomic_t& stop) {
    // A reader that closed its output ends at once, so the first steps are
    // short; a waitpid without WNOHANG would see neither the time nor a stop.
    long nap = 100'000; // nanoseconds, doubling to 10 ms
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return status;
        }
        if (ended < 0 && errno != EINTR) {
            return 0;
        }
        if (stop != 0 || std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        const timespec pause{0, nap};
        nanosleep(&pause, nullptr);
        nap = nap < 5'000'000 ? nap * 2 : 10'000'000;
    }
}

} // namespace kwo_host
