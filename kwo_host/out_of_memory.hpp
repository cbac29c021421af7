// How the fenced read's child ends when its memory runs out: with an exit
// status of its own, which the parent reads as the memory limit reached.
// Under AddressSanitizer, whose shadow memory would not fit under an
// address-space limit, ASan's own allocator limits stand in for it.
#pragma once

#include "fence_limits.hpp"

#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KWO_HOST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KWO_HOST_ASAN 1
#endif

namespace kwo_host {

#if defined(KWO_HOST_ASAN)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The child's exit status when an allocation failed: the memory limit.
inline constexpr int kOutOfMemory = 86;
// And when the sanitizers found a fault in it, in a build with them.
inline constexpr int kSanitizerFault = 87;

// In the child: a failed allocation, and under ASan its reports of memory
// run out, end the process with kOutOfMemory.
void catchOutOfMemory();

// In the child on Windows: a crash ends the process with its exception's
// code (elsewhere the signal tells the parent already).
void endCrashesWithTheirCode();

// Under ASan, the child's ASAN_OPTIONS in env given the limits of the memory
// limit; nothing otherwise.
void limitSanitizerMemory(std::vector<std::string>& env, const FenceLimits& limits);

} // namespace kwo_host
