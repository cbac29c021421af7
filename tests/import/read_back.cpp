/*
 * Runs a model file through the scene reader, copies what it holds into plain vectors, and works
 * out where the vertices land on screen over a turn. The scene lives only as long as readBack
 * runs, so the ReadModel it returns stands on its own. The view arithmetic then works on those
 * copies: forEachVertexOverTurn turns each vertex and moves it into view coordinates, and pixelOf
 * projects such a point.
 */
#include "read_back.hpp"

#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace import_test {

namespace {

constexpr double kEyeDistance = 1024.0;
constexpr double kProjection = 256.0;
constexpr int kCenterX = 320;
constexpr int kCenterY = 240;

Vec vecOf(const Vec3& p) {
    return {p.x, p.y, p.z};
}

ReadMesh meshOf(const Mesh& mesh) {
    ReadMesh read;
    for (int v = 0; v < mesh.vertexCount; ++v) {
        read.vertices.push_back(vecOf(mesh.position(v)));
    }
    for (int f = 0; f < mesh.faceCount; ++f) {
        const Face& face = mesh.faces.corners[f];
        read.faces.push_back({face.a, face.b, face.c});
        read.normals.push_back(vecOf(mesh.faceNormal(f)));
    }
    return read;
}

// Closes the stream on every way out of readBack. A failed fopen leaves null here, which fclose
// must not be given.
struct ClosedFile {
    std::FILE* file;
    ~ClosedFile() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

class NoProgress : public kwo_import::ImportProgress {};

} // namespace

long long ReadModel::faceCount() const {
    long long count = 0;
    for (const ReadMesh& mesh : meshes) {
        count += static_cast<long long>(mesh.faces.size());
    }
    return count;
}

ReadModel readBack(const fs::path& modelFile) {
    ReadModel model;
    const ClosedFile open{std::fopen(modelFile.string().c_str(), "r")};
    if (open.file == nullptr) {
        model.failure = "cannot open " + modelFile.string();
        return model;
    }
    Scene scene;
    ShadeMode mode = scene.requestedMode;
    // Null means the file was read. Otherwise the model goes back with only its failure set, so
    // callers check that first.
    if (const char* failure = readScene(scene, open.file, mode)) {
        model.failure = failure;
        return model;
    }
    for (const Mesh* mesh : scene.meshes) {
        model.meshes.push_back(meshOf(*mesh));
    }
    model.lights = scene.lightCount;
    model.cameras = scene.cameraCount;
    model.eye = vecOf(scene.activeCamera->position->world);
    return model;
}

fs::path fixture(const std::string& name) {
    return fs::path(ORX_IMPORT_FIXTURES) / name;
}

fs::path sharedModels() {
    return fs::path(ORX_IMPORT_MODELS);
}

TempFolder::TempFolder() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("import-test-" + std::to_string(seed()));
        // False means the folder already exists: the loop draws another name, and path_ only ever
        // holds a folder made here.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

kwo_import::ImportReport importQuietly(const fs::path& input, const fs::path& output,
                                       const kwo_import::ImportOptions& options) {
    NoProgress quiet;
    return kwo_import::importModel(input, output, options, quiet);
}

// At 90 degrees (0, 0, 1) goes to (1, 0, 0), and (1, 0, 0) to (0, 0, -1).
Vec turned(const Vec& p, int degrees) {
    const double angle = degrees * std::numbers::pi / 180.0;
    return {p.z * std::sin(angle) + p.x * std::cos(angle), p.y,
            p.z * std::cos(angle) - p.x * std::sin(angle)};
}

Vec viewAfterTurn(const Vec& p, int degrees) {
    const Vec t = turned(p, degrees);
    // The default camera: right is -x, up is y, forward is -z.
    return {-t.x, t.y, kEyeDistance - t.z};
}

// Truncates the offset toward the centre before applying it; lround then only converts a whole
// number. The view point (100, 50, 1000) gives offsets -25.6 and 12.8, so pixel (345, 228). The
// result is meaningful only for z above 0.
Pixel pixelOf(const Vec& view) {
    return {kCenterX - std::lround(std::trunc(view.x / view.z * -kProjection)),
            kCenterY - std::lround(std::trunc(view.y / view.z * kProjection))};
}

// Stops at 359, since 360 would repeat the view at 0.
void forEachVertexOverTurn(const ReadModel& model,
                           const std::function<void(int degrees, const Vec& view)>& visit) {
    for (int degrees = 0; degrees < 360; ++degrees) {
        for (const ReadMesh& mesh : model.meshes) {
            for (const Vec& v : mesh.vertices) {
                visit(degrees, viewAfterTurn(v, degrees));
            }
        }
    }
}

} // namespace import_test
