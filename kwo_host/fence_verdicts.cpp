// The messages of a fenced read that failed, the same from both supervisors
// and from the reply's decoding.
#include "fence_supervisor.hpp"
#include "files/path_text.hpp"
#include "import/clean_text.hpp"
#include "import/imported_model.hpp"

namespace kwo_host {

// The verdicts below all end here, so callers have one exception type to catch.
[[noreturn]] void readerFailed(const std::string& message) {
    throw kwo_import::ReaderFailure(message);
}

namespace {

// The path goes through cleanText because it ends up in a message shown to the user.
std::string quoted(const std::filesystem::path& file) {
    return kwo_import::cleanText(kwo_files::utf8Of(file));
}

} // namespace

// The note brings its own brackets, as in "(give it more with --timeout)"; when it is empty, no
// space is left at the end.
[[noreturn]] void readerTookTooLong(const std::filesystem::path& file, const FenceLimits& limits) {
    readerFailed("assimp took longer than " + kwo_import::secondsText(limits.seconds) +
                 " reading " + quoted(file) +
                 (limits.timeNote.empty() ? "" : " " + limits.timeNote));
}

// States the whole budget, not what the child had used; the note then tells how that budget was
// set.
[[noreturn]] void readerNeededTooMuch(const std::filesystem::path& file,
                                      const FenceLimits& limits) {
    readerFailed("assimp needs more than " + kwo_import::memoryText(limits.memoryBytes) +
                 " to read " + quoted(file) +
                 (limits.memoryNote.empty() ? "" : " " + limits.memoryNote));
}

// `how` is a short phrase such as "segmentation fault", put in brackets after the file.
[[noreturn]] void readerCrashed(const std::filesystem::path& file, const std::string& how) {
    readerFailed("assimp crashed reading " + quoted(file) + " (" + how + ")");
}

[[noreturn]] void readerSentBroken(const std::filesystem::path& file, const std::string& why) {
    readerFailed("the reader of " + quoted(file) + " sent a broken reply: " + why);
}

} // namespace kwo_host
