/*
 * Restores a settings block file into a fresh effect instance and prints the settings the instance
 * saves back. runSettings decodes the block first, only to learn the model name and stage that
 * model when a folder is given, then hands the raw block to the effect. Unlike restoreSettings, it
 * does not fail on message boxes but prints them after the settings.
 */
#include "settings_command.hpp"

#include "client/platform.hpp"
#include "console.hpp"
#include "files/path_text.hpp"
#include "model_staging.hpp"
#include "session.hpp"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <vector>

namespace kwo_host {

namespace {

std::string colorText(std::uint32_t rgb) {
    char text[16];
    // Only the low 24 bits are shown, padded to six digits: 0xFF gives "0x0000FF".
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

} // namespace

CLI::App* addSettingsCommand(CLI::App& app, SettingsOptions& options) {
    CLI::App* cmd = app.add_subcommand(
        "settings", "Restore a settings block file into an instance and show what it keeps");
    cmd->add_option("file", options.file, "Settings block file")->required();
    cmd->add_option("--module", options.module, "Module file (default: 3d.orx next to kwo-host)");
    cmd->add_option("--model-dir", options.modelDir,
                    "Folder holding the model the block names (default: the module's)");
    return cmd;
}

// Restores the block into an instance and shows what the instance saves back.
int runSettings(const SettingsOptions& o) {
    const std::filesystem::path module = resolveModule(o.module);
    ModelSource source;
    source.block =
        kwo_client::readBytes(kwo_files::pathFromUtf8(o.file), kwo_client::kLargestSettingsFile);
    source.modelName = kwo_client::decodeSettings(source.block).modelName;
    source.staged = false;
    // A name the effect would not load is not staged either: it would not
    // even stay inside the staging folder.
    if (!o.modelDir.empty() && isLoadableName(source.modelName)) {
        // An empty result means the folder has no such model; staged then stays false and the run
        // goes on without it.
        source.modelFile = findInFolder(kwo_files::pathFromUtf8(o.modelDir), source.modelName);
        source.stagedName = kwo_client::pathFromCodePage(source.modelName);
        source.staged = !source.modelFile.empty();
    }
    // Declared before loaded and effect, so it is destroyed after both: the instance goes first,
    // then the module, then the place.
    ModulePlace place;
    placeModule(place, module, source);
    const LoadedModule loaded = loadModule(place.module);
    const kwo_client::Effect effect = newInstance(*loaded.module);
    std::vector<std::string> boxes;
    {
        // Silences standard output only during the load; the scope ends before the result lines
        // are printed.
        kwo_client::MutedStandardOutput mute;
        effect.loadSettings(source.block.data(), static_cast<std::int32_t>(source.block.size()));
        boxes = kwo_client::takeMessageBoxes();
    }
    const kwo_client::Settings saved = kwo_client::decodeSettings(savedSettings(effect));
    printLine(stdout, "enabled: " + std::to_string(static_cast<int>(saved.enabled)));
    printLine(stdout, "color: " + colorText(saved.color));
    printLine(stdout, "model: " + kwo_files::utf8Of(kwo_client::pathFromCodePage(saved.modelName)));
    for (const std::string& box : boxes) {
        printLine(stdout, "the effect said: " + box);
    }
    return 0;
}

} // namespace kwo_host
