// The import as kwo-host offers it: the import command, and the models that
// render takes in other formats than the effect's.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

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
    bool verbose = false; // says what fences the reader
};

// --memory, --timeout and --verbose on a command that reads foreign models.
void addFenceOptions(CLI::App& cmd, FenceOptions& options);

// One model or many: the inputs as given, patterns among them (*.obj),
// matched by kwo-host itself, as no shell does on Windows.
struct ImportCommand {
    FenceOptions fence;
    std::vector<std::string> inputs;
    std::string output;  // -o, for one input
    std::string outDir;  // --out-dir, for any number
    long long faces = 0; // 0: every face
    bool noFit = false;
    std::string fit; // "WxH"; empty for the default frame
    std::string up;
};

CLI::App* addImportCommand(CLI::App& app, ImportCommand& command);

// Runs the command; prints what it did on standard output and a progress
// bar on a terminal. Every input and output is checked before the first
// import starts: a pattern that matches nothing, two inputs that would
// write one file, a name the host could not open given with -o. One model
// is told of in full; several get a line each, each read in a child of its
// own, and a summary, status 1 when one failed, every other written. Stops
// when `stop` turns non-zero, between two models or within one, keeping
// those done and half of none. Throws kwo_import::ImportFailure,
// kwo_import::ImportStopped and Failure; without the import, a
// std::runtime_error that says so.
int runImport(const ImportCommand& command, const volatile std::sig_atomic_t& stop);

// What render and import say where kwo-host is built without the import.
extern const char* const kImportMissing;

#if defined(KWO_HOST_IMPORT)

// The model as the import makes it with its defaults, fitted to a frame of
// width x height, written into `folder` under the model's name with .asc;
// returns that file.
std::filesystem::path importInto(const std::filesystem::path& model,
                                 const std::filesystem::path& folder, int width, int height,
                                 const FenceOptions& fence, const volatile std::sig_atomic_t& stop);

#endif

} // namespace kwo_host
