// What every kwo-host command that drives the module shares: its failures,
// the stop a signal asks for, and the module loaded and entered as the host
// does, an instance made and its settings block restored and saved.
#pragma once

#include "client/effect_client.hpp"
#include "client/settings_file.hpp"

#include <csignal>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace kwo_host {

// A failure the user is told about in one line; the program ends with status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The user asked the program to stop; it ends with status 130, saying what
// was done by then when `what` does.
struct Interrupted {
    std::string what;
};

// Non-zero once Ctrl-C or SIGTERM asked the work to stop where it can.
extern volatile std::sig_atomic_t stopRequested;
// From here on the first Ctrl-C or SIGTERM sets stopRequested; one more
// while the work has not stopped ends the program at once, its staging
// folders gone.
void catchStopSignals();

inline constexpr char kModuleFileName[] = "3d.orx";

// Why the file does not open for reading, as the system says it: "No such
// file or directory".
std::string openFailure(const std::filesystem::path& file);

// Any text reads as a scene; one without a mesh is valid but shows nothing.
inline constexpr char kNoMeshText[] =
    "has no mesh (no \"Tri-mesh,\" block): the effect draws nothing";

// The module file given with --module, or the 3d.orx beside kwo-host; one
// that is not there is refused.
std::filesystem::path resolveModule(const std::string& given);

// Refuses, before the effect sees it, a model the effect would not draw.
void requireReadableModel(const std::filesystem::path& file);

// The module, entered; the description createEffect gives is asked for here.
struct LoadedModule {
    std::unique_ptr<kwo_client::Module> module;
    std::string description;
};
LoadedModule loadModule(const std::filesystem::path& given);

kwo_client::Effect newInstance(const kwo_client::Module& module);

// Restores a block; a message box shown meanwhile means the model did not load.
void restoreSettings(const kwo_client::Effect& effect, const kwo_client::Bytes& block,
                     const std::string& model);
kwo_client::Bytes savedSettings(const kwo_client::Effect& effect);

} // namespace kwo_host
