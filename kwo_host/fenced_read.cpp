#include "fenced_read.hpp"

#include "fence_supervisor.hpp"
#include "files/path_text.hpp"
#include "import/clean_text.hpp"

#include <cstdio>

namespace kwo_host {

const char* const kFencedReadCommand = "fenced-read";

[[noreturn]] void readerFailed(const std::string& message) {
    throw kwo_import::ReaderFailure(message);
}

namespace {

std::string quoted(const std::filesystem::path& file) {
    return kwo_import::cleanText(kwo_files::utf8Of(file));
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

} // namespace

[[noreturn]] void readerTookTooLong(const std::filesystem::path& file, const FenceLimits& limits) {
    readerFailed("assimp took longer than " + secondsText(limits.seconds) + " reading " +
                 quoted(file) + " (give it more with --timeout)");
}

[[noreturn]] void readerNeededTooMuch(const std::filesystem::path& file,
                                      const FenceLimits& limits) {
    readerFailed("assimp needs more than " + memoryText(limits.memoryBytes) + " to read " +
                 quoted(file) + " (give it more with --memory)");
}

[[noreturn]] void readerCrashed(const std::filesystem::path& file, const std::string& how) {
    readerFailed("assimp crashed reading " + quoted(file) + " (" + how + ")");
}

kwo_import::SourceRecords readFenced(const std::filesystem::path& file, const FenceLimits& limits,
                                     const volatile std::sig_atomic_t& stop,
                                     kwo_import::ImportProgress& progress) {
    progress.begin("reading", 1);
    kwo_import::SourceRecords records = readInChild(file, limits, stop);
    progress.advance(1);
    return records;
}

} // namespace kwo_host
