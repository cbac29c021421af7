// kwo-host: plays the visualization host's part for the 3d.orx module, to
// see the effect without the host.
//
//   kwo-host render [--model PATH] [--module PATH] [--width N] [--height N] [--frames N]
//                   [--color C] [--background C] [--accumulate] [--delay N]
//                   [--out FILE.gif|FILE.png [--scale S]] [--raw FILE]
//                   [--load-settings FILE [--model-dir DIR]] [--save-settings FILE]
//   kwo-host check MODEL
//   kwo-host settings FILE [--module PATH] [--model-dir DIR]
//   kwo-host import INPUT [-o OUTPUT.ASC] [--faces N] [--no-fit] [--up x|y|z]
//
// The module is loaded by path, entered through its one export, and each
// instance is driven only through the six slots of its table, as the host
// does (session.hpp); a model reaches it as the host restores one
// (model_staging.hpp). Each command has its file; this one holds the
// command table and what ends the program.
#include "check_command.hpp"
#include "console.hpp"
#include "import_command.hpp"
#include "render_command.hpp"
#include "session.hpp"
#include "settings_command.hpp"

#if defined(KWO_HOST_IMPORT)
#include "fenced_read.hpp"
#include "files/path_text.hpp"
#endif

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kInterrupted = 130;

// A subcommand and what runs when it is the one given.
struct Command {
    CLI::App* app;
    std::function<int()> run;
};

int parse(CLI::App& app, int argc, char** argv) {
    try {
        const std::vector<std::string> arguments = kwo_host::utf8Arguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kUsage;
    }
    return -1;
}

int failed(const char* message) {
    kwo_host::printMessage(message);
    return kFailed;
}

int interrupted() {
    kwo_host::printLine(stderr, ""); // a progress bar's line ends first
    kwo_host::printMessage("interrupted");
    return kInterrupted;
}

// The command given, run; every failure ends in one line and its status.
int run(const std::vector<Command>& commands) {
    try {
        for (const Command& command : commands) {
            if (command.app->parsed()) {
                return command.run();
            }
        }
        return failed("no command given");
    } catch (const kwo_host::Failure& e) {
        return failed(e.what());
    } catch (const kwo_host::Interrupted&) {
        return interrupted();
    }
#if defined(KWO_HOST_IMPORT)
    catch (const kwo_import::ImportStopped&) {
        return interrupted();
    }
#endif
    catch (const std::exception& e) {
        return failed(e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    const kwo_host::Utf8Console console;
    kwo_host::catchStopSignals();

    CLI::App app{"Plays the visualization host's part for the 3d.orx effect module"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "kwo-host " ORX_VERSION);
    // Options start with - on every system: on Windows too, /models/x.obj is a path.
    app.allow_windows_style_options(false);

    kwo_host::RenderOptions render;
    std::string checked;
    kwo_host::SettingsOptions settings;
    kwo_host::ImportCommand import;
    std::vector<Command> commands = {
        {kwo_host::addRenderCommand(app, render), [&] { return kwo_host::runRender(render); }},
        {kwo_host::addCheckCommand(app, checked), [&] { return kwo_host::runCheck(checked); }},
        {kwo_host::addSettingsCommand(app, settings),
         [&] { return kwo_host::runSettings(settings); }},
        {kwo_host::addImportCommand(app, import),
         [&] { return kwo_host::runImport(import, kwo_host::stopRequested); }},
    };
#if defined(KWO_HOST_IMPORT)
    // kwo-host's own child, reading a foreign model for the import; hidden.
    std::string fencedFile;
    CLI::App* fencedRead = app.add_subcommand(kwo_host::kFencedReadCommand, "");
    fencedRead->add_option("file", fencedFile)->required();
    fencedRead->group("");
    commands.push_back(
        {fencedRead, [&] { return kwo_host::runFencedRead(kwo_files::pathFromUtf8(fencedFile)); }});
#endif

    if (const int status = parse(app, argc, argv); status >= 0) {
        return status;
    }
    return run(commands);
}
