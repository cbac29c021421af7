// How a model reaches the effect: the way the host restores one, a settings
// block naming a file of the module's folder. So that a model can lie
// anywhere, the module and the model are placed together in a staging folder
// and the module is loaded from there; a model in another format is imported
// into that folder first. The names a block gives follow the effect's rules.
#pragma once

#include "client/settings_file.hpp"
#include "client/staging.hpp"
#include "import_command.hpp"
#include "module/model_paths.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace kwo_host {

// The longest model name a settings block keeps whole.
inline constexpr std::size_t kLongestModelName = orx_module::kModelNameSize - 1;

// Refuses a name the effect would not load from its folder; where says whose name it is.
void checkModelName(const std::string& name, const std::string& where);
// Whether the effect would load a model of that name (in the code page).
bool isLoadableName(const std::string& name);

// The entry of folder called name (in the code page), matched without regard
// to letter case when no entry has that exact name, as the effect finds its
// files; empty when there is none.
std::filesystem::path findInFolder(const std::filesystem::path& folder, const std::string& name);

// Where the model and the settings block come from.
struct ModelSource {
    kwo_client::Bytes block;          // restored into the instance
    std::string modelName;            // the name the block gives, in the code page
    std::filesystem::path stagedName; // the model's name in the staging folder
    std::filesystem::path modelFile;  // the file the effect will read
    bool staged = true;               // the module is loaded from a staging folder
    bool imported = false; // modelFile is in another format, to import into the staging folder
};

// The block of a settings file and the model it names, in modelDir or, without
// one, in the module's own folder.
ModelSource sourceFromSettingsFile(const std::string& settingsFile, const std::string& modelDir,
                                   const std::filesystem::path& module);
// A model file anywhere (cube.asc of the module's folder when none is
// given), with a block that names it and sets the colour.
ModelSource sourceFromModelFile(const std::string& model, std::uint32_t color,
                                const std::filesystem::path& module);

// The staging folder, when there is one, and the module path to load.
struct ModulePlace {
    std::optional<kwo_client::StagingFolder> staging;
    std::filesystem::path module;
};

// The module and, unless imported there already, the model placed for loading.
void placeModule(ModulePlace& place, const std::filesystem::path& module,
                 const ModelSource& source);

// The model imported with the import's defaults, fitted to the frame it is
// rendered in, into the staging folder; source.modelFile becomes its result.
// Without the import, a Failure.
void importIntoStaging(ModulePlace& place, ModelSource& source, int width, int height,
                       const FenceOptions& fence);

} // namespace kwo_host
