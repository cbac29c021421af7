#include "fence_limits.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kwo_host {

FenceLimits defaultFenceLimits() {
    constexpr unsigned long long kGiB = 1ull << 30;
    return {sizeof(void*) >= 8 ? 8 * kGiB : 3 * kGiB / 2, 120.0};
}

std::string memoryText(unsigned long long bytes) {
    constexpr unsigned long long kMiB = 1ull << 20;
    char text[48];
    if (bytes >= 1024 * kMiB) {
        std::snprintf(text, sizeof text, "%g GiB", static_cast<double>(bytes) / (1024.0 * kMiB));
    } else if (bytes >= kMiB) {
        std::snprintf(text, sizeof text, "%g MiB", static_cast<double>(bytes) / kMiB);
    } else {
        std::snprintf(text, sizeof text, "%llu bytes", bytes);
    }
    return text;
}

std::optional<unsigned long long> parseMemory(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    const std::string unit = end;
    double scale = 1;
    if (unit == "K" || unit == "k" || unit == "KiB") {
        scale = 1024.0;
    } else if (unit == "M" || unit == "m" || unit == "MiB") {
        scale = 1024.0 * 1024.0;
    } else if (unit == "G" || unit == "g" || unit == "GiB") {
        scale = 1024.0 * 1024.0 * 1024.0;
    } else if (!unit.empty()) {
        return std::nullopt;
    }
    const double bytes = value * scale;
    if (bytes >= 18e18) {
        return std::nullopt;
    }
    return static_cast<unsigned long long>(bytes);
}

} // namespace kwo_host
