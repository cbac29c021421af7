#include "check_command.hpp"

#include "client/model_check.hpp"
#include "console.hpp"
#include "files/code_page.hpp"
#include "files/path_text.hpp"
#include "session.hpp"

#include <CLI/CLI.hpp>

namespace kwo_host {

namespace {

// A file the host would list as question marks and not open reads well all
// the same: the effect's reader never sees its name.
void warnOfUnopenableName(const std::string& model) {
    const std::string name = kwo_files::utf8Of(kwo_files::pathFromUtf8(model).filename());
    const std::string warning = kwo_files::unopenableNameWarning(name, kwo_files::hostCodePage());
    if (!warning.empty()) {
        printMessage("warning: " + warning);
    }
}

} // namespace

CLI::App* addCheckCommand(CLI::App& app, std::string& model) {
    CLI::App* cmd =
        app.add_subcommand("check", "Read a model file as the effect does and summarise it");
    cmd->add_option("model", model, "Model file")->required();
    return cmd;
}

int runCheck(const std::string& model) {
    const std::filesystem::path file = kwo_files::pathFromUtf8(model);
    const kwo_client::ModelCheck result = kwo_client::checkModel(file);
    switch (result.state) {
    case kwo_client::ModelState::read:
        printLine(model + ": " + kwo_client::describeCounts(result.counts));
        if (result.counts.meshes == 0) {
            printMessage("warning: " + model + " " + kNoMeshText);
        }
        warnOfUnopenableName(model);
        return 0;
    case kwo_client::ModelState::cannotOpen:
        throw Failure("cannot open " + model + ": " + openFailure(file));
    case kwo_client::ModelState::notAFile:
        throw Failure(model + " is not a file");
    case kwo_client::ModelState::malformed:
        break;
    }
    throw Failure(model + " is malformed: the reader stops at " + result.stop + " with \"" +
                  result.failure + "\"");
}

} // namespace kwo_host
