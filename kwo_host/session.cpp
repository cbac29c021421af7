/*
 * Loads the effect module and carries settings blocks into and out of its instances, turning each
 * refusal into a Failure with text for the user. A path goes from resolveModule to loadModule,
 * whose Module then serves newInstance; restoreSettings and savedSettings work on the Effect that
 * comes back. Message boxes are quieted in loadModule, before the module is loaded, and
 * restoreSettings later takes what they said as the sign of a failed load. The signal handler
 * stands apart and shares only stopRequested with the rest of the program.
 */
#include "session.hpp"

#include "client/model_check.hpp"
#include "client/platform.hpp"
#include "client/staging.hpp"
#include "files/path_text.hpp"
#include "files/program_path.hpp"

#if defined(_WIN32)
#include <windows.h>
// windows.h comes first.
#include "client/window_text.hpp"
#else
#include <dlfcn.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace kwo_host {

namespace fs = std::filesystem;
using kwo_files::pathFromUtf8;
using kwo_files::utf8Of;

volatile std::sig_atomic_t stopRequested = 0;

namespace {

// Counted atomically: two signals may reach two threads at the same moment.
std::atomic<int> stopSignals{0};
// fetch_add returns the count before this signal: the first sees 0 and only sets the flag, the
// second sees 1 and abandons the staging folders.
extern "C" void requestStop(int signal) {
    if (stopSignals.fetch_add(1) > 0) {
        kwo_client::abandonStagingFolders(signal);
    }
    stopRequested = 1;
}

// Looks beside the executable, not in the current folder, so the result does not depend on where
// the program was started.
fs::path defaultModule() {
    const fs::path self = kwo_files::executablePath();
    if (self.empty()) {
        throw Failure("cannot tell where kwo-host lies; give the module with --module");
    }
    return self.parent_path() / kModuleFileName;
}

// Why the module did not load, as the system's loader says it, asked at once.
std::string loadFailure() {
#if defined(_WIN32)
    // Read before any other call, since a later system call may overwrite the code.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast
    // and the LocalFree below. IGNORE_INSERTS leaves marks such as %1 as they are, because no
    // arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string said = length > 0 ? kwo_client::utf8FromWide(text) : std::string();
    LocalFree(text);
    // System messages end in a full stop and a line break; "Access is denied.\r\n" becomes "Access
    // is denied" and fits inside a one-line failure.
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.')) {
        said.pop_back();
    }
    return said.empty() ? "error " + std::to_string(code) : said;
#else
    // dlerror clears its message once read and returns null when there is none, so it is called
    // just once and the result kept.
    const char* said = ::dlerror();
    return said != nullptr ? said : "the loader gives no reason";
#endif
}

// The module keeps its own path in a buffer of 260 bytes, with the
// terminator and one byte to spare; a longer one would be cut short and name
// the wrong folder.
constexpr std::size_t kLongestModulePath = 258;

} // namespace

std::string openFailure(const fs::path& file) {
    // Cleared first, so that a non-zero value afterwards comes from this attempt and not from an
    // earlier call.
    errno = 0;
    std::FILE* opened = kwo_files::openFile(file, "rb");
    const int why = errno;
    if (opened != nullptr) {
        std::fclose(opened);
        return "it opens now, but did not a moment ago";
    }
    return why != 0 ? std::strerror(why) : "the system gives no reason";
}

void catchStopSignals() {
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

fs::path resolveModule(const std::string& given) {
    const fs::path module = given.empty() ? defaultModule() : pathFromUtf8(given);
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a missing or unreachable file
    // also ends in the Failure below.
    if (!fs::is_regular_file(module, error)) {
        // A folder exists but is not regular, and gets its own reason; for anything else
        // openFailure tries the file to get the system's words.
        const std::string why =
            fs::exists(module, error) ? "it is not a regular file" : openFailure(module);
        throw Failure("no module file at " + utf8Of(module) + ": " + why +
                      (given.empty() ? " (give one with --module)" : ""));
    }
    return module;
}

void requireReadableModel(const fs::path& file) {
    const std::string model = utf8Of(file);
    kwo_client::ModelCheck check;
    {
        // The effect's own read prints the count lines once, later.
        kwo_client::MutedStandardOutput mute;
        check = kwo_client::checkModel(file);
    }
    switch (check.state) {
    case kwo_client::ModelState::read:
        // A model that parses can still hold no mesh, which is refused here because nothing would
        // be drawn.
        if (check.counts.meshes == 0) {
            throw Failure("the model " + model + " " + kNoMeshText);
        }
        return;
    case kwo_client::ModelState::cannotOpen:
        throw Failure("cannot open the model " + model + ": " + openFailure(file));
    case kwo_client::ModelState::notAFile:
        throw Failure("the model " + model + " is not a file");
    case kwo_client::ModelState::malformed:
        throw Failure("the model " + model + " is malformed; the reader says: " + check.failure +
                      " (at " + check.stop + ")");
    }
}

// The module finds its folder through its own path in the code page: it is
// loaded by a path the code page holds, the short form when the long one has
// characters outside it.
LoadedModule loadModule(const fs::path& given) {
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error);
    const fs::path path = kwo_client::codePagePath(absolute);
    if (path.empty()) {
        throw Failure("the module's path " + utf8Of(absolute) + " has characters that the " +
                      "system's " + kwo_client::codePageDescription() +
                      " cannot hold and no short form, and the module finds its folder by that "
                      "path (a TEMP or TMPDIR the code page holds gives a staging folder it can "
                      "find)");
    }
    // The limit counts bytes in the code page, not in UTF-8, as the module receives the path in
    // that form: 258 bytes pass, 259 are refused.
    const std::size_t length = kwo_client::codePageText(path).value_or(std::string()).size();
    if (length > kLongestModulePath) {
        const std::string most = std::to_string(kLongestModulePath);
        throw Failure("the module's path " + utf8Of(path) + " is longer than the " + most +
                      " characters the module takes for finding its folder (a shorter TMPDIR "
                      "gives a shorter staging folder)");
    }
    kwo_client::quietMessageBoxes();
    LoadedModule loaded{std::make_unique<kwo_client::Module>(path), {}};
    const kwo_client::Module& module = *loaded.module;
    // The checks run from the earliest stage to the latest: file loaded, export found, effect
    // given. The loader's reason is asked for only in the first case, where it applies.
    if (module.handle() == nullptr) {
        throw Failure("cannot load the module " + utf8Of(path) + ": " + loadFailure());
    }
    if (module.entry() == nullptr) {
        throw Failure(utf8Of(path) + " is not an effect module: it has no " +
                      kwo_client::kExportName + " export");
    }
    if (!module.ok()) {
        throw Failure("the module " + utf8Of(path) + " gave no effect through " +
                      kwo_client::kExportName);
    }
    loaded.description = module.description();
    return loaded;
}

kwo_client::Effect newInstance(const kwo_client::Module& module) {
    kwo_client::Effect effect = module.newEffect();
    if (effect.instance() == nullptr) {
        throw Failure("the module made no effect instance");
    }
    return effect;
}

void restoreSettings(const kwo_client::Effect& effect, const kwo_client::Bytes& block,
                     const std::string& model) {
    effect.loadSettings(block.data(), static_cast<std::int32_t>(block.size()));
    // The boxes are the only sign of failure looked at here; several are joined with "; " into one
    // line.
    const std::vector<std::string> boxes = kwo_client::takeMessageBoxes();
    if (!boxes.empty()) {
        std::string said;
        for (const std::string& box : boxes) {
            said += (said.empty() ? "" : "; ") + box;
        }
        throw Failure("the effect did not load " + model + ": " + said);
    }
}

kwo_client::Bytes savedSettings(const kwo_client::Effect& effect) {
    kwo_client::Bytes buffer(kwo_client::kSaveBufferSize + 1, 0);
    const std::int32_t length = effect.saveSettings(buffer.data());
    if (length < 0 || static_cast<std::size_t>(length) > kwo_client::kSaveBufferSize) {
        throw Failure("the effect saved a settings block of " + std::to_string(length) + " bytes");
    }
    // Cuts off the zeroed tail, so the block's size is the length the effect reported; a length of
    // 0 gives an empty block.
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

} // namespace kwo_host
