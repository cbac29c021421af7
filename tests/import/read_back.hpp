// Import fixtures and read the results back with the effect's own reader:
// the meshes as the scene holds them (scene coordinates: x, the file's third
// value as y, z) and the effect's view of them over a turn.
#pragma once

#include "import/model_import.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace import_test {

namespace fs = std::filesystem;

struct Vec {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct ReadMesh {
    std::vector<Vec> vertices;
    std::vector<std::array<int, 3>> faces;
    std::vector<Vec> normals; // the reader's face normals
};

struct ReadModel {
    std::string failure; // the reader's message, empty when it read the file
    std::vector<ReadMesh> meshes;
    int lights = 0;
    int cameras = 0;
    Vec eye;
    long long faceCount() const;
};

ReadModel readBack(const fs::path& modelFile);

fs::path fixture(const std::string& name);
// ../shared/import-models
fs::path sharedModels();

// A fresh folder for one test, removed with the object.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

// The import without a progress bar.
kwo_import::ImportReport importQuietly(const fs::path& input, const fs::path& output,
                                       const kwo_import::ImportOptions& options = {});

// The scene point turned `degrees` about the y axis as the frame pass turns it.
Vec turned(const Vec& p, int degrees);
// The same, seen from the default camera at (0, 0, 1024): view coordinates.
Vec viewAfterTurn(const Vec& p, int degrees);

// Where the effect puts a view point in a 640 x 480 frame.
struct Pixel {
    long x = 0;
    long y = 0;
};
Pixel pixelOf(const Vec& view);

// Every vertex of the model at every whole degree of a turn.
void forEachVertexOverTurn(const ReadModel& model,
                           const std::function<void(int degrees, const Vec& view)>& visit);

} // namespace import_test
