// A model file read: into records by the reader its extension picks, as
// assimp does, or, for PLY files, by the import's own (ply_reader.hpp); or
// into assimp's scene, its faces triangulated and apart from its points and
// lines, nothing else changed.
#pragma once

#include "files/path_text.hpp"
#include "import_progress.hpp"
#include "source_records.hpp"

#include <filesystem>
#include <memory>
#include <string>

struct aiScene;
namespace Assimp {
class Importer;
}

namespace kwo_import {

// Whether assimp has a reader for files named so (the extension, any case).
bool canImport(const std::filesystem::path& file);

// The file read into records in this process. Throws ImportFailure and
// ImportStopped as SourceScene does.
SourceRecords readSourceRecords(const std::filesystem::path& file, ImportProgress& progress);

// assimp's read, of a PLY file too.
class SourceScene {
  public:
    // Throws ImportFailure with assimp's own message when it cannot read the
    // file, or ImportStopped when progress asks to stop.
    SourceScene(const std::filesystem::path& file, ImportProgress& progress);
    ~SourceScene();
    SourceScene(const SourceScene&) = delete;
    SourceScene& operator=(const SourceScene&) = delete;

    const aiScene& scene() const { return *scene_; }
    // Lower case, with its dot.
    const std::string& extension() const { return extension_; }

  private:
    std::unique_ptr<Assimp::Importer> importer_;
    const aiScene* scene_ = nullptr;
    std::string extension_;
};

// The extension in lower case, with its dot; empty when there is none.
using kwo_files::lowerExtension;

} // namespace kwo_import
