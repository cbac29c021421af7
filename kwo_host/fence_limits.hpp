// The import's budget as kwo-host sets it (kwo_import::ImportBudget): the
// memory and the time of the whole import, its reader's child and the steps
// after it. --memory and --timeout set them outright; by default the memory
// fits the file and the machine: a base and a fixed multiple of the bytes of
// the model and the companions it names, at most half of the machine's
// physical memory (and 1.5 GiB where kwo-host is a 32-bit program).
#pragma once

#include "import/import_budget.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace kwo_host {

using FenceLimits = kwo_import::ImportBudget;

// The default memory: kBaseMemory, and kMemoryPerInputByte for each byte of
// the model and its companions (docs/import.md has the figures they are
// chosen from).
inline constexpr unsigned long long kBaseMemory = 512ull << 20;
inline constexpr unsigned long long kMemoryPerInputByte = 16;
inline constexpr double kDefaultSeconds = 120;
// Where a 32-bit process can still tell a failed allocation from a crash.
inline constexpr unsigned long long kMost32BitMemory = 3ull << 29;

// What --memory and --timeout gave: empty and 0 for the defaults.
struct BudgetOptions {
    std::string memory;
    double seconds = 0;
};

// The budget of importing `model`, its clock started now.
FenceLimits importBudget(const std::filesystem::path& model, const BudgetOptions& options);

// The default memory for input of `inputBytes` on a machine of `physical`
// bytes (0 where unknown), in a 64-bit program or not, and the note that
// says how it was set.
FenceLimits defaultMemory(unsigned long long inputBytes, unsigned long long physical,
                          bool sixtyFourBit);

// The bytes of the model and, for a glTF, of the files in its folder (or
// below) that its text names: its buffers.
unsigned long long inputBytes(const std::filesystem::path& model);

// The machine's physical memory; 0 where the system does not say.
unsigned long long physicalMemory();

// "512M", "2G", "1.5G" or plain bytes; nullopt when the text is none of these.
std::optional<unsigned long long> parseMemory(const std::string& text);

// The default's rule in a line, for --memory's help.
std::string defaultMemoryRule();

} // namespace kwo_host
