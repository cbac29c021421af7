/*
 * Settles which model the effect loads and under what name, then puts the module and that model
 * where the loader finds them. One of the two source functions fills a ModelSource with the block,
 * the names and the file. For a foreign model importIntoStaging comes next, and placeModule
 * follows with the path to load. Both work on one ModulePlace, so the imported model and the
 * module end up in the same folder. Problems found on the way are thrown as Failure with a text
 * for the user.
 */
#include "model_staging.hpp"

#include "client/platform.hpp"
#include "files/code_page.hpp"
#include "files/path_text.hpp"
#include "session.hpp"

namespace kwo_host {

namespace fs = std::filesystem;
using kwo_files::pathFromUtf8;
using kwo_files::utf8Of;

namespace {

constexpr char kDefaultModelName[] = "cube.asc";

// The name a settings block gives the effect for a file called fileName.
std::string blockName(const fs::path& fileName, const std::string& where) {
    // Converted before the length is checked, because the limit counts code page bytes: an
    // accented letter may take two bytes in UTF-8 but one in Windows-1252.
    const std::optional<std::string> name = kwo_client::codePageText(fileName);
    if (!name) {
        throw Failure("the model name \"" + utf8Of(fileName) + "\" (" + where +
                      ") has characters that the system's " + kwo_client::codePageDescription() +
                      " cannot hold, and the effect takes model names in that code page only; "
                      "rename the file");
    }
    checkModelName(*name, where);
    return *name;
}

void makeStagingFolder(ModulePlace& place) {
    // An import has already made the folder when placeModule asks for it; a second emplace would
    // replace the one that holds the imported model.
    if (place.staging) {
        return;
    }
    try {
        place.staging.emplace();
    } catch (const fs::filesystem_error& e) {
        throw Failure(std::string("cannot make the staging folder: ") + e.what());
    }
}

} // namespace

void checkModelName(const std::string& name, const std::string& where) {
    if (name.size() > kLongestModelName) {
        throw Failure("the model name of " + where + " is " + std::to_string(name.size()) +
                      " bytes long; the effect keeps at most " + std::to_string(kLongestModelName));
    }
    // The name is in code page bytes, so the message turns it into a path first and only then into
    // UTF-8.
    if (!orx_module::isPlainFileName(name.c_str())) {
        throw Failure("\"" + utf8Of(kwo_client::pathFromCodePage(name)) + "\" (" + where +
                      ") is not a model name the effect loads: it must be a plain file name, "
                      "without '\\', '/' or ':', not only dots and spaces, and not a device "
                      "name such as NUL or COM1");
    }
}

bool isLoadableName(const std::string& name) {
    // The same two tests as checkModelName, answered instead of thrown; change them together.
    return name.size() <= kLongestModelName && orx_module::isPlainFileName(name.c_str());
}

fs::path findInFolder(const fs::path& folder, const std::string& name) {
    std::error_code error;
    const fs::path exact = folder / kwo_client::pathFromCodePage(name);
    // With an error code, a failed lookup counts as no exact match and the scan below decides.
    if (fs::exists(exact, error)) {
        return exact;
    }
    // Letter case as the effect's list and file system see it (Windows-1252's
    // capitals); of entries that differ only in case the first in byte order wins.
    const std::string wanted = kwo_files::upperCase1252(utf8Of(exact.filename()));
    fs::path found;
    // A folder that cannot be opened gives an empty range here, so the result is an empty path and
    // not an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path& candidate = entry.path();
        // Directory order is unspecified, so the comparison makes the choice repeatable: of
        // "cube.ASC" and "Cube.asc", the second wins because 'C' (0x43) sorts before 'c' (0x63).
        if (kwo_files::upperCase1252(utf8Of(candidate.filename())) == wanted &&
            (found.empty() || candidate.filename().native() < found.filename().native())) {
            found = candidate;
        }
    }
    return found;
}

ModelSource sourceFromSettingsFile(const std::string& settingsFile, const std::string& modelDir,
                                   const fs::path& module) {
    ModelSource source;
    source.block =
        kwo_client::readBytes(pathFromUtf8(settingsFile), kwo_client::kLargestSettingsFile);
    // Decoded only to learn the name; the block itself stays as it was read.
    source.modelName = kwo_client::decodeSettings(source.block).modelName;
    const std::string where = "the settings block in " + settingsFile;
    if (source.modelName.empty()) {
        throw Failure(where + " names no model");
    }
    checkModelName(source.modelName, where);
    // Without a model folder the model must lie beside the module, so nothing needs staging and
    // the module loads from where it is.
    source.staged = !modelDir.empty();
    const fs::path folder = source.staged ? pathFromUtf8(modelDir) : module.parent_path();
    source.modelFile = findInFolder(folder, source.modelName);
    // The staged copy takes the block's spelling, not that of the file found: "CUBE.ASC" in the
    // block may be matched by Cube.asc on disk.
    source.stagedName = kwo_client::pathFromCodePage(source.modelName);
    if (source.modelFile.empty()) {
        throw Failure("the model " + utf8Of(source.stagedName) + " named by " + settingsFile +
                      " is not in " + utf8Of(folder) +
                      (source.staged ? "" : " (give its folder with --model-dir)"));
    }
    return source;
}

ModelSource sourceFromModelFile(const std::string& model, std::uint32_t color,
                                const fs::path& module) {
    ModelSource source;
    source.modelFile =
        model.empty() ? module.parent_path() / kDefaultModelName : pathFromUtf8(model);
    source.imported = isForeignModel(source.modelFile);
#if !defined(KWO_HOST_IMPORT)
    if (source.imported) {
        throw Failure("cannot render " + utf8Of(source.modelFile) + ": " + kImportMissing +
                      "; give an .asc model file");
    }
#endif
    // An imported model reaches the effect under the name the import gives it.
    source.stagedName =
        source.imported ? pathFromUtf8(kwo_files::importedName(utf8Of(source.modelFile.filename()),
                                                               kwo_files::hostCodePage()))
                        : source.modelFile.filename();
    // Taken from the staged name, so that the block and the file in the staging folder agree.
    source.modelName = blockName(source.stagedName, "the file name of " + utf8Of(source.modelFile));
    source.block = kwo_client::encodeSettings({1, color, source.modelName});
    return source;
}

void placeModule(ModulePlace& place, const fs::path& module, const ModelSource& source) {
    if (!source.staged) {
        place.module = module;
        return;
    }
    makeStagingFolder(place);
    try {
        place.module = place.staging->place(module, kModuleFileName);
        // An imported model is in the folder already, which is why importIntoStaging has to run
        // before this.
        if (!source.imported) {
            place.staging->place(source.modelFile, source.stagedName);
        }
    } catch (const fs::filesystem_error& e) {
        throw Failure(std::string("cannot fill the staging folder: ") + e.what());
    }
}

void importIntoStaging(ModulePlace& place, ModelSource& source, int width, int height,
                       const FenceOptions& fence) {
#if defined(KWO_HOST_IMPORT)
    makeStagingFolder(place);
    // The path now names the import's result, while source.imported stays true and keeps
    // placeModule from copying the model again.
    source.modelFile =
        importInto(source.modelFile, place.staging->path(), width, height, fence, stopRequested);
#else
    (void)place;
    (void)width;
    (void)height;
    (void)fence;
    throw Failure("cannot render " + utf8Of(source.modelFile) + ": " + kImportMissing);
#endif
}

} // namespace kwo_host
