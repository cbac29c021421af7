#include "source_scene.hpp"

#include "clean_text.hpp"
#include "files/path_text.hpp"
#include "imported_model.hpp"
#include "ply_reader.hpp"
#include "stated_counts.hpp"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <system_error>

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

void requireFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        throw ImportFailure("there is no such file");
    }
    if (!std::filesystem::is_regular_file(file, error)) {
        throw ImportFailure("it is not a file");
    }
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
    progress.begin("reading", 100);
    const aiScene* read = importer_->ReadFile(kwo_files::utf8Of(file), kReadSteps);
    if (read != nullptr) {
        // The scene is the importer's to change, as its steps do.
        correctPrimitiveTypes(const_cast<aiScene&>(*read));
        read = importer_->ApplyPostProcessing(kSteps);
    }
    if (handler->stopped()) {
        throw ImportStopped{};
    }
    if (read == nullptr) {
        throw ImportFailure("assimp cannot read it: \"" + cleanText(importer_->GetErrorString()) +
                            "\"");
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
