// A model file read into assimp's scene: its faces triangulated and apart
// from its points and lines, nothing else changed. The extension picks the
// reader, as assimp does.
#pragma once

#include "files/path_text.hpp"
#include "import_progress.hpp"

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
    std::unique_ptr<aiScene> own_; // a scene read without assimp's readers
    const aiScene* scene_ = nullptr;
    std::string extension_;
};

// The extension in lower case, with its dot; empty when there is none.
using kwo_files::lowerExtension;

} // namespace kwo_import
