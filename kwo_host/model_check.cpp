/*
 * Reads a model file into a temporary scene and reports either why it cannot be used or how much
 * it holds. checkModel returns at the first test that fails, so the counts are filled in only when
 * the state is `read`. describeCounts turns those counts into one line.
 */
#include "model_check.hpp"

#include "client/path_text.hpp"

#include "scene/mesh.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"

#include <cstdio>
#include <system_error>

namespace kwo_host {

namespace {

class OpenFile {
  public:
    explicit OpenFile(const std::filesystem::path& path) : file_(openFile(path, "r")) {}
    // The open may have failed, and fclose must not be given a null pointer.
    ~OpenFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    // A copy would close the same file twice.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return file_; }

  private:
    std::FILE* file_;
};

} // namespace

ModelCheck checkModel(const std::filesystem::path& file) {
    ModelCheck check;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        check.state = ModelState::cannotOpen;
        return check;
    }
    // Comes before the open because some C libraries open a folder for reading without complaint.
    if (!std::filesystem::is_regular_file(file, error)) {
        check.state = ModelState::notAFile;
        return check;
    }
    OpenFile open(file);
    if (open.get() == nullptr) {
        check.state = ModelState::cannotOpen;
        return check;
    }
    Scene scene;
    ShadeMode mode = scene.requestedMode;
    const char* failure = readScene(scene, open.get(), mode);
    // A null pointer from readScene means success.
    if (failure != nullptr) {
        check.state = ModelState::malformed;
        check.failure = failureText(failure);
        return check;
    }
    check.state = ModelState::read;
    check.counts.meshes = scene.meshCount;
    // Vertices and faces are kept per mesh, so they are added up: meshes of 8 and 4 vertices give
    // 12.
    for (std::int32_t i = 0; i < scene.meshCount; ++i) {
        check.counts.vertices += scene.meshes[i]->vertexCount;
        check.counts.faces += scene.meshes[i]->faceCount;
    }
    check.counts.lights = scene.lightCount;
    check.counts.cameras = scene.cameraCount;
    return check;
}

std::string describeCounts(const ModelCounts& counts) {
    return "meshes " + std::to_string(counts.meshes) + ", vertices " +
           std::to_string(counts.vertices) + ", faces " + std::to_string(counts.faces) +
           ", lights " + std::to_string(counts.lights) + ", cameras " +
           std::to_string(counts.cameras);
}

} // namespace kwo_host
