// What the POSIX and the Win32 supervisor of the fenced read share: the
// verdicts on a child that failed, and the two calls each system has its own
// file for (fenced_read_posix.cpp, fenced_read_win32.cpp).
#pragma once

#include "fence_limits.hpp"
#include "import/source_records.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

namespace kwo_host {

// The budget's own clock: the limits' deadline is one of its times.
using FenceClock = kwo_import::BudgetClock;

// Each throws kwo_import::ReaderFailure with the message the user sees.
[[noreturn]] void readerFailed(const std::string& message);
[[noreturn]] void readerTookTooLong(const std::filesystem::path& file, const FenceLimits& limits);
[[noreturn]] void readerNeededTooMuch(const std::filesystem::path& file, const FenceLimits& limits);
[[noreturn]] void readerCrashed(const std::filesystem::path& file, const std::string& how);
// The reply does not hold together; `why` says where.
[[noreturn]] void readerSentBroken(const std::filesystem::path& file, const std::string& why);

// The parent's side: starts kwo-host's fenced-read child on file under
// limits (the memory, and the time the budget has left), gathers its reply
// and judges how it ended. Throws ImportStopped as soon as stop turns
// non-zero, the child gone.
kwo_import::SourceRecords readInChild(const std::filesystem::path& file, const FenceLimits& limits,
                                      const volatile std::sig_atomic_t& stop);

// The child's side: bytes written whole to its standard output.
bool writeOut(const std::string& bytes);

} // namespace kwo_host
