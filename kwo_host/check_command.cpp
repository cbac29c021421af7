/*
 * Registers the check subcommand and runs it: the path parsed into the caller's string goes to
 * checkModel, and the state that comes back decides between a printed summary and a thrown
 * Failure.
 */
#include "check_command.hpp"

#include "client/model_check.hpp"
#include "console.hpp"
#include "files/path_text.hpp"
#include "session.hpp"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace kwo_host {

CLI::App* addCheckCommand(CLI::App& app, std::string& model) {
    CLI::App* cmd =
        app.add_subcommand("check", "Read a model file as the effect does and summarise it");
    // CLI11 keeps a reference to model and fills it while parsing, so the string must outlive the
    // parse and holds the path only afterwards.
    cmd->add_option("model", model, "Model file")->required();
    return cmd;
}

int runCheck(const std::string& model) {
    const kwo_client::ModelCheck result = kwo_client::checkModel(kwo_files::pathFromUtf8(model));
    std::fflush(stdout);
    switch (result.state) {
    case kwo_client::ModelState::read:
        printLine(stdout, model + ": " + kwo_client::describeCounts(result.counts));
        // A file that reads through without a single mesh still succeeds: the warning leaves the
        // result at 0.
        if (result.counts.meshes == 0) {
            printMessage("warning: " + model + " " + kNoMeshText);
        }
        return 0;
    case kwo_client::ModelState::cannotOpen:
        throw Failure("cannot open " + model);
    case kwo_client::ModelState::notAFile:
        throw Failure(model + " is not a file");
    case kwo_client::ModelState::malformed:
        // Goes on to the throw below the switch, where a state without a case of its own would
        // also end.
        break;
    }
    throw Failure(model + " is malformed: the reader stops at " + result.stop + " with \"" +
                  result.failure + "\"");
}

} // namespace kwo_host
