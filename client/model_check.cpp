/*
 * Runs a model file through readScene and reports the outcome as a ModelCheck: counts after a good
 * read, or the reader's message and stopping place after a failed one. checkModel settles what the
 * path is before opening it, then hands the same open stream first to the reader and, on failure,
 * to stopPlace, which turns a character count into a line number.
 */
#include "model_check.hpp"

#include "files/path_text.hpp"

#include "scene/mesh.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace kwo_client {

namespace {

// Closes the file on every return path of checkModel. Copying is deleted because two owners would
// close one stream twice.
class OpenFile {
  public:
    explicit OpenFile(const std::filesystem::path& path) : file_(kwo_files::openFile(path, "r")) {}
    ~OpenFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return file_; }

  private:
    std::FILE* file_;
};

// Where a read that took `consumed` characters stopped: the line of the next
// character, or the end when there is none.
std::string stopPlace(std::FILE* file, std::uint64_t consumed) {
    // The reader leaves the stream wherever it stopped, while consumed counts from the first
    // character.
    std::rewind(file);
    std::uint64_t line = 1;
    for (std::uint64_t i = 0; i < consumed; ++i) {
        const int ch = std::fgetc(file);
        if (ch == EOF) {
            return "the end of the file";
        }
        line += ch == '\n' ? 1 : 0;
    }
    return std::fgetc(file) == EOF ? "the end of the file" : "line " + std::to_string(line);
}

} // namespace

ModelCheck checkModel(const std::filesystem::path& file) {
    ModelCheck check;
    std::error_code error;
    // With an error code, a failed lookup returns false instead of throwing, so it ends as
    // cannotOpen too.
    if (!std::filesystem::exists(file, error)) {
        check.state = ModelState::cannotOpen;
        return check;
    }
    // Asked before opening, since some systems let a folder be opened for reading and fail only at
    // the first read.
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
    std::uint64_t consumed = 0;
    const char* failure = readScene(scene, open.get(), mode, consumed);
    if (failure != nullptr) {
        check.state = ModelState::malformed;
        check.stop = stopPlace(open.get(), consumed);
        check.failure = failureText(failure);
        return check;
    }
    check.state = ModelState::read;
    check.counts.meshes = scene.meshCount;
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

} // namespace kwo_client
