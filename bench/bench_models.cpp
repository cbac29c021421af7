/*
 * Loads the benchmark models, aims the camera at them and counts the pixels their lines cover.
 * model() has readModelFile() parse a file, then copies the vertices, face indices and bounding
 * radius out of the scene before a frame pass can turn the mesh. placement() turns that radius
 * into an eye position, which placeCamera() writes into the scene. linePixels() reads the screen
 * positions and face states a frame pass leaves behind, so it belongs after one.
 */
#include "bench_models.hpp"

#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene_point.hpp"
#include "view/draw_scene.hpp"
#include "view/projection.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <unistd.h>

std::string modelPath(const std::string& dir, const std::string& name, const char* extension) {
    return dir + "/torus-" + name + extension;
}

std::unique_ptr<Scene> readModelFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    auto scene = std::make_unique<Scene>();
    // Text already buffered must reach the console before the descriptor is redirected, or it
    // would vanish into /dev/null. The second flush drains the reader's own lines into the sink
    // before the console comes back.
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    const int sink = open("/dev/null", O_WRONLY);
    dup2(sink, STDOUT_FILENO);
    ShadeMode mode = scene->requestedMode;
    const bool ok = readScene(*scene, file, mode) == nullptr && scene->meshCount > 0;
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(sink);
    close(console);
    std::fclose(file);
    return ok ? std::move(scene) : nullptr;
}

LoadedModel* model(const std::string& dir, const std::string& name) {
    static std::map<std::string, std::unique_ptr<LoadedModel>> cache;
    auto found = cache.find(name);
    if (found != cache.end()) {
        return found->second.get();
    }
    auto m = std::make_unique<LoadedModel>();
    m->name = name;
    m->ascPath = modelPath(dir, name, ".asc");
    m->objPath = modelPath(dir, name, ".obj");
    m->scene = readModelFile(m->ascPath);
    if (m->scene == nullptr) {
        // A failed read is cached as null too, so later calls for this name return null without
        // opening the file again.
        cache[name] = nullptr;
        return nullptr;
    }
    const Mesh& mesh = *m->scene->meshes[0];
    for (std::int32_t i = 0; i < mesh.vertexCount; ++i) {
        const Vec3 p = mesh.position(i);
        m->positions.insert(m->positions.end(), {p.x, p.y, p.z});
        m->radius = std::max(m->radius,
                             std::sqrt(double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z));
    }
    for (const Face& f : mesh.faces.corners) {
        m->indices.insert(m->indices.end(),
                          {static_cast<std::uint32_t>(f.a), static_cast<std::uint32_t>(f.b),
                           static_cast<std::uint32_t>(f.c)});
    }
    return (cache[name] = std::move(m)).get();
}

CameraPlacement placement(const LoadedModel& m, Resolution r, Distance d) {
    const double pixels = d == Distance::Near ? 0.45 * r.height : r.height / 16.0;
    const double tangent = pixels / kProjectionScale;
    // The line of sight touching a sphere of radius R from distance D makes an angle with tangent
    // R / sqrt(D*D - R*R); solved for D this gives the formula. At height 1080, near asks for a
    // circle of 486 pixels radius and far for 67.5.
    const double distance = m.radius * std::sqrt(1.0 + 1.0 / (tangent * tangent));
    // From above and in front: the turn about the vertical axis keeps changing
    // which side of the ring faces the eye.
    const double up = 0.45;
    const double length = std::sqrt(1.0 + up * up);
    return {{0.0, distance * up / length, -distance / length}, {0.0, 0.0, 0.0}};
}

void placeCamera(Scene& scene, const CameraPlacement& p) {
    Camera& camera = *scene.activeCamera;
    camera.position->setCoords(static_cast<float>(p.eye[0]), static_cast<float>(p.eye[1]),
                               static_cast<float>(p.eye[2]));
    camera.target->setCoords(static_cast<float>(p.target[0]), static_cast<float>(p.target[1]),
                             static_cast<float>(p.target[2]));
    camera.computeBasis();
}

std::uint64_t linePixels(const Scene& scene, const RenderTarget& target) {
    std::uint64_t pixels = 0;
    const auto onScreen = [&](const ScreenPosition& p) {
        return p.x >= 0 && p.x <= target.maxX && p.y >= 0 && p.y <= target.maxY;
    };
    for (const Mesh* mesh : scene.meshes) {
        forEachDrawnEdge(*mesh, [&](std::int32_t from, std::int32_t to) {
            const ScreenPosition p = mesh->vertices.screen[from];
            const ScreenPosition q = mesh->vertices.screen[to];
            if (onScreen(p) && onScreen(q)) {
                // A line plots one pixel per step along its longer axis plus the first: (2,3) to
                // (7,5) counts 6. Lines with an end off the target add nothing. The 64-bit
                // differences cannot overflow.
                pixels += static_cast<std::uint64_t>(std::max(std::llabs(std::int64_t{p.x} - q.x),
                                                              std::llabs(std::int64_t{p.y} - q.y)) +
                                                     1);
            }
        });
    }
    return pixels;
}
