#include "source_scene.hpp"

#include "clean_text.hpp"
#include "confined_files.hpp"
#include "files/path_text.hpp"
#include "imported_model.hpp"
#include "ply_reader.hpp"
#include "stated_counts.hpp"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace kwo_import {

namespace {

// Validation first: assimp's own steps trust what its readers give them.
constexpr unsigned kReadSteps = aiProcess_ValidateDataStructure;
constexpr unsigned kSteps = aiProcess_Triangulate | aiProcess_SortByPType;

// assimp's progress, in per cent, to ours; a stop request aborts its read.
class ReadProgress : public Assimp::ProgressHandler {
  public:
    explicit ReadProgress(ImportProgress& progress) : progress_(progress) {}
    bool Update(float percentage) override {
        if (percentage >= 0.0f) {
            progress_.advance(static_cast<long>(std::min(percentage, 1.0f) * 100.0f));
        }
        stopped_ = stopped_ || progress_.stopRequested();
        return !stopped_;
    }
    bool stopped() const { return stopped_; }

  private:
    ImportProgress& progress_;
    bool stopped_ = false;
};

// Some readers mark meshes as holding polygons that hold none (OFF and PLY
// files cut short), which assimp's triangulation takes for a broken promise
// and aborts on: the marks are made again from the faces themselves.
void correctPrimitiveTypes(aiScene& scene) {
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        unsigned types = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const unsigned n = mesh.mFaces[f].mNumIndices;
            types |= n == 1   ? aiPrimitiveType_POINT
                     : n == 2 ? aiPrimitiveType_LINE
                     : n == 3 ? aiPrimitiveType_TRIANGLE
                              : aiPrimitiveType_POLYGON;
        }
        mesh.mPrimitiveTypes = types;
    }
}

// Opened as every read opens it, so a FIFO or a device is refused unread.
void requireFile(const std::filesystem::path& file) {
    openModelFile(file);
}

// A format as people name it, for the messages: "GLB", "Collada".
std::string formatName(const std::string& extension) {
    static constexpr std::array<std::pair<const char*, const char*>, 9> kNames = {{
        {".gltf", "glTF"},
        {".glb", "GLB"},
        {".dae", "Collada"},
        {".obj", "OBJ"},
        {".stl", "STL"},
        {".ply", "PLY"},
        {".3ds", "3DS"},
        {".fbx", "FBX"},
        {".off", "OFF"},
    }};
    for (const auto& [known, name] : kNames) {
        if (extension == known) {
            return name;
        }
    }
    return cleanText(kwo_files::upperCase(extension.empty() ? extension : extension.substr(1)));
}

// "an OBJ file", "a GLB file": letters said one by one, as these are.
std::string aFile(const std::string& format) {
    const bool vowelSound =
        !format.empty() && std::string("AEFHILMNORSX").find(format[0]) != std::string::npos;
    return (vowelSound ? "an " : "a ") + format + " file";
}

// What happened and what to do, in a plain sentence, then assimp's own words.
std::string readFailureText(const std::string& extension, const std::string& said,
                            const std::string& model, const std::optional<std::string>& missing) {
    const std::string format = formatName(extension);
    std::string sentence;
    if (missing) {
        const std::string companion = cleanText(*missing);
        sentence = "it needs " + companion + ", which is not beside it; open " + cleanText(model) +
                   " together with " + companion;
    } else if (said.find("No suitable reader found") != std::string::npos) {
        sentence =
            "this file is not " + aFile(format) + ": it may be damaged or have the wrong extension";
    } else if (said.find("aiScene::mNumMeshes is 0") != std::string::npos) {
        sentence = "there is no mesh in this " + format + " file: it may be cut short or damaged";
    } else if (said.rfind("Validation failed", 0) == 0) {
        sentence = "this " + format +
                   " file is damaged or cut short: what assimp read from it does not hold together";
    } else {
        sentence = "this " + format + " file cannot be read: it may be damaged or cut short";
    }
    return sentence + " (assimp cannot read it: \"" + cleanText(said) + "\")";
}

// Before any reader sees it: a format the import reads, a file, and the
// counts its header states within its size.
void requireReadable(const std::filesystem::path& file, const std::string& extension) {
    if (!canImport(file)) {
        throw ImportFailure(
            (extension.empty() ? std::string("it has no extension to tell its format by")
                               : "there is no reader for \"" + cleanText(extension) + "\" files") +
            " (the import reads what assimp reads: OBJ, STL, PLY, glTF/GLB, Collada, 3DS, FBX, "
            "OFF and more)");
    }
    requireFile(file);
    checkStatedCounts(file, extension);
}

} // namespace

bool canImport(const std::filesystem::path& file) {
    const std::string extension = lowerExtension(file);
    return !extension.empty() && Assimp::Importer().IsExtensionSupported(extension);
}

SourceScene::SourceScene(const std::filesystem::path& file, ImportProgress& progress)
    : importer_(std::make_unique<Assimp::Importer>()), extension_(lowerExtension(file)) {
    requireReadable(file, extension_);
    auto* handler = new ReadProgress(progress); // the importer owns it
    importer_->SetProgressHandler(handler);
    // assimp reads the model by its own name, and each companion by the name
    // the model gives it, through the folder's rule.
    auto* files = new ConfinedFiles(file); // the importer owns it too
    importer_->SetIOHandler(files);
    progress.begin("reading", 100);
    const aiScene* read = importer_->ReadFile(files->modelName(), kReadSteps);
    if (read != nullptr) {
        // The scene is the importer's to change, as its steps do.
        correctPrimitiveTypes(const_cast<aiScene&>(*read));
        read = importer_->ApplyPostProcessing(kSteps);
    }
    if (handler->stopped()) {
        throw ImportStopped{};
    }
    // A companion refused fails the import even where the reader went on
    // without it (an OBJ without its materials).
    if (files->refusal()) {
        throw ImportFailure(*files->refusal());
    }
    if (read == nullptr) {
        throw ImportFailure(readFailureText(extension_, importer_->GetErrorString(),
                                            files->modelName(), files->missing()));
    }
    scene_ = read;
}

SourceScene::~SourceScene() = default;

SourceRecords readSourceRecords(const std::filesystem::path& file, ImportProgress& progress) {
    const std::string extension = lowerExtension(file);
    if (extension == ".ply") {
        requireReadable(file, extension);
        return readPly(file);
    }
    return recordsOf(SourceScene(file, progress).scene());
}

} // namespace kwo_import
