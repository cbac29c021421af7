// The foreign model read in a child process of kwo-host, fenced in by limits
// on memory, time and stack that the parent sets: a file that crashes the
// reader, or makes it take all the memory or all the time there is, ends the
// child and not kwo-host. kwo-host runs itself for it, with a subcommand no
// one else uses; the child writes the source's records to its standard
// output once and ends.
#pragma once

#include "import/model_import.hpp"

#include <csignal>
#include <filesystem>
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

// The subcommand the child is started with: `kwo-host fenced-read FILE`.
extern const char* const kFencedReadCommand;

// The file read into records in a child under `limits`. Throws ImportFailure
// for what the reader says and for a crash, a limit reached or the time run
// out ("assimp crashed reading FILE (segmentation fault)"), and ImportStopped
// as soon as `stop` turns non-zero; the child is gone then.
kwo_import::SourceRecords readFenced(const std::filesystem::path& file, const FenceLimits& limits,
                                     const volatile std::sig_atomic_t& stop,
                                     kwo_import::ImportProgress& progress);

// The child's side: reads the file, writes the reply and ends the process.
[[noreturn]] int runFencedRead(const std::filesystem::path& file);

} // namespace kwo_host
