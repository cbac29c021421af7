// The limits the fenced read's child is held to, and how kwo-host's
// --memory gives and shows a size.
#pragma once

#include <optional>
#include <string>

namespace kwo_host {

struct FenceLimits {
    unsigned long long memoryBytes; // address space of the child
    double seconds;                 // its wall-clock time
};

// 8 GiB where kwo-host is a 64-bit program, 1.5 GiB where it is a 32-bit
// one; 120 s.
FenceLimits defaultFenceLimits();

// "2 GiB", "1.5 GiB", "512 MiB".
std::string memoryText(unsigned long long bytes);
// "512M", "2G", "1.5G" or plain bytes; nullopt when the text is none of these.
std::optional<unsigned long long> parseMemory(const std::string& text);

} // namespace kwo_host
