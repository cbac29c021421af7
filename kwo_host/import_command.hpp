// The import as kwo-host offers it: the import command, and the models that
// render takes in other formats than the effect's.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

namespace CLI {
class App;
}

namespace kwo_host {

// Whether a model file is in a format the import reads rather than the
// effect's own. Where kwo-host is built without the import, the common
// model formats count, so that render can say the import is missing.
bool isForeignModel(const std::filesystem::path& file);

// The limits of the child process that reads a foreign model, as given;
// empty and zero for the defaults.
struct FenceOptions {
    std::string memory;
    double timeout = 0;
};

// --memory and --timeout on a command that reads foreign models.
void addFenceOptions(CLI::App& cmd, FenceOptions& options);

struct ImportCommand {
    FenceOptions fence;
    std::string input;
    std::string output;
    long long faces = 0; // 0: every face
    bool noFit = false;
    std::string fit; // "WxH"; empty for the default frame
    std::string up;
};

CLI::App* addImportCommand(CLI::App& app, ImportCommand& command);

// Runs the command; prints what it did on standard output and a progress
// bar on a terminal. Stops when `stop` turns non-zero. Throws
// kwo_import::ImportFailure and kwo_import::ImportStopped; without the
// import, a std::runtime_error that says so.
int runImport(const ImportCommand& command, const volatile std::sig_atomic_t& stop);

// What render and import say where kwo-host is built without the import.
extern const char* const kImportMissing;

#if defined(KWO_HOST_IMPORT)

// The model as the import makes it with its defaults, written into `folder`
// under the model's name with .asc; returns that file.
std::filesystem::path importInto(const std::filesystem::path& model,
                                 const std::filesystem::path& folder, const FenceOptions& fence,
                                 const volatile std::sig_atomic_t& stop);

#endif

} // namespace kwo_host
