// The fenced read's child: kwo-host started again as `kwo-host fenced-read
// FILE`, under the limits its parent set. It reads the file, writes the
// reply once and ends.
#include "fence_reply.hpp"
#include "fence_supervisor.hpp"
#include "fenced_read.hpp"
#include "import/records_codec.hpp"
#include "import/source_scene.hpp"
#include "out_of_memory.hpp"
#include "reader_fence.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace kwo_host {

namespace {

// Nothing is asked of the child but to read: a stop is the parent's to act on.
struct NoProgress : kwo_import::ImportProgress {};

} // namespace

[[noreturn]] int runFencedRead(const std::filesystem::path& file) {
    catchOutOfMemory();
    endCrashesWithTheirCode();
    // Before the model is opened; the reply goes to the pipe already open.
    fenceReader(file);
    NoProgress quiet;
    char kind = kRecordsReply;
    std::string body;
    try {
        body = kwo_import::encodeRecords(kwo_import::readSourceRecords(file, quiet));
    } catch (const kwo_import::ImportFailure& failure) {
        kind = kFailureReply;
        body = failure.what();
    } catch (const std::bad_alloc&) {
        // A size no memory could hold, thrown as such (a failed new ends the
        // child at once already).
        std::_Exit(kOutOfMemory);
    }
    const bool written = writeOut(replyHead(kind, body)) && writeOut(body);
    // Nothing is left to do: the scene's memory goes with the process, at once.
    std::fflush(stderr);
    std::_Exit(written ? 0 : 1);
}

} // namespace kwo_host
