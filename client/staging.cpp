#include "staging.hpp"

#include "platform.hpp"

#include <cstdio>
#include <random>
#include <system_error>

namespace kwo_host {

namespace {
constexpr int kAttempts = 100;
} // namespace

StagingFolder::StagingFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "kwo-host-%08x", static_cast<unsigned>(pick()));
        const std::filesystem::path candidate = base / name;
        // create_directory is false when the entry exists already: someone else's.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::filesystem::filesystem_error("no fresh staging folder", base,
                                            std::make_error_code(std::errc::file_exists));
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path StagingFolder::place(const std::filesystem::path& source,
                                           const std::filesystem::path& name) {
    const std::filesystem::path target = path_ / name;
    placeFile(source, target);
    return target;
}

} // namespace kwo_host
