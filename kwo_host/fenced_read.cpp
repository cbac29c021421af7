/*
 * Runs one read in a child and shows it as a single step of progress, which is completed only when
 * readInChild returns and not when it throws.
 */
#include "fenced_read.hpp"

#include "fence_supervisor.hpp"

namespace kwo_host {

const char* const kFencedReadCommand = "fenced-read";

kwo_import::SourceRecords readFenced(const std::filesystem::path& file, const FenceLimits& limits,
                                     const volatile std::sig_atomic_t& stop,
                                     kwo_import::ImportProgress& progress) {
    progress.begin("reading", 1);
    kwo_import::SourceRecords records = readInChild(file, limits, stop);
    progress.advance(1);
    return records;
}

} // namespace kwo_host
