#include "check_command.hpp"

#include "client/model_check.hpp"
#include "files/path_text.hpp"
#include "session.hpp"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace kwo_host {

CLI::App* addCheckCommand(CLI::App& app, std::string& model) {
    CLI::App* cmd =
        app.add_subcommand("check", "Read a model file as the effect does and summarise it");
    cmd->add_option("model", model, "Model file")->required();
    return cmd;
}

int runCheck(const std::string& model) {
    const kwo_client::ModelCheck result = kwo_client::checkModel(kwo_files::pathFromUtf8(model));
    std::fflush(stdout);
    switch (result.state) {
    case kwo_client::ModelState::read:
        std::printf("%s: %s\n", model.c_str(), kwo_client::describeCounts(result.counts).c_str());
        if (result.counts.meshes == 0) {
            std::fflush(stdout);
            std::fprintf(stderr, "kwo-host: warning: %s %s\n", model.c_str(), kNoMeshText);
        }
        return 0;
    case kwo_client::ModelState::cannotOpen:
        throw Failure("cannot open " + model);
    case kwo_client::ModelState::notAFile:
        throw Failure(model + " is not a file");
    case kwo_client::ModelState::malformed:
        break;
    }
    throw Failure(model + " is malformed: the reader stops at " + result.stop + " with \"" +
                  result.failure + "\"");
}

} // namespace kwo_host
