// Waiting for the reader child to end once it has closed its output, within
// the import's deadline and its stop request: a reader a file has taken over
// may close its end and go on running.
#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/types.h>

namespace kwo_host {

// The wait status of child `pid` once it has ended; nothing when `deadline`
// passes or `stop` turns non-zero first, the child still running. A child
// that cannot be waited for (no such child) counts as ended with status 0.
std::optional<int> exitWithin(pid_t pid, std::chrono::steady_clock::time_point deadline,
                              const volatile std::sig_atomic_t& stop);

} // namespace kwo_host
