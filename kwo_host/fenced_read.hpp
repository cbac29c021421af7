// The foreign model read in a child process of kwo-host, fenced in by limits
// on memory, time and stack that the parent sets: a file that crashes the
// reader, or makes it take all the memory or all the time there is, ends the
// child and not kwo-host. kwo-host runs itself for it, with a subcommand no
// one else uses; the child writes the source's records to its standard
// output once and ends. One interface; each system has a file of its own
// behind it (fence_supervisor.hpp).
#pragma once

#include "fence_limits.hpp"
#include "import/model_import.hpp"

#include <csignal>
#include <filesystem>
#include <string>

namespace kwo_host {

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
