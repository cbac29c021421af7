// libFuzzer entry: the fenced read's reply as kwo-host reads it from its
// child, any bytes at all (a reader that a file has taken over writes what
// it likes). Its framing, its records' lengths, counts and names, and then
// the placing and the steps on the records it gave, under a budget of 64
// MiB: each ends in a message or in a model, never in a crash, a hang or
// more memory than the budget. reply_seeds writes the seeds through the
// child's own encoder; run for example
//   build/linux-fuzz/tests/fuzz/reply_seeds seeds/ &&
//   build/linux-fuzz/tests/fuzz/reply_fuzz -max_total_time=120 seeds/
#include "import/model_import.hpp"
#include "kwo_host/fence_reply.hpp"

#include <cstdint>
#include <string_view>

namespace {

constexpr unsigned long long kBudget = 64ull << 20;

kwo_import::ImportOptions fuzzOptions() {
    kwo_import::ImportOptions options;
    options.budget.memoryBytes = kBudget;
    options.faces = 1000;
    return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kwo_host::FenceLimits limits;
    limits.memoryBytes = kBudget;
    try {
        const kwo_import::SourceRecords records =
            kwo_host::replyOf(bytes, "fuzz.gltf", kwo_host::mostReplyBytes(limits));
        kwo_import::ImportProgress progress;
        kwo_import::ImportReport report;
        kwo_import::prepareModel(records, ".gltf", "fuzz", fuzzOptions(), report, progress);
    } catch (const kwo_import::ImportFailure&) {
    }
    return 0;
}
