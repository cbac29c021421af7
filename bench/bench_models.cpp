#include "bench_models.hpp"

#include "raster/line.hpp"
#include "raster/viewport.hpp"
#include "scene/camera.hpp"
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene_point.hpp"
#include "scene/truncate.hpp"
#include "view/camera_view.hpp"
#include "view/depth_sort.hpp"
#include "view/draw_scene.hpp"
#include "view/mesh_rotation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <unordered_map>

std::string modelPath(const std::string& dir, const std::string& name, const char* extension) {
    return dir + "/torus-" + name + extension;
}

std::unique_ptr<Scene> readModelFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    auto scene = std::make_unique<Scene>();
    setViewport(*scene, 320, 200);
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
        cache[name] = nullptr;
        return nullptr;
    }
    const Mesh& mesh = *m->scene->meshes[0];
    std::unordered_map<const ScenePoint*, std::uint32_t> index;
    for (std::int32_t i = 0; i < mesh.vertexCount; ++i) {
        const Vec3& p = mesh.vertices[i]->local;
        m->positions.insert(m->positions.end(), {p.x, p.y, p.z});
        m->radius = std::max(m->radius,
                             std::sqrt(double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z));
        index[mesh.vertices[i]] = static_cast<std::uint32_t>(i);
    }
    for (std::int32_t i = 0; i < mesh.faceCount; ++i) {
        const Face& f = *mesh.faces[i];
        m->indices.insert(m->indices.end(), {index[f.a], index[f.b], index[f.c]});
    }
    return (cache[name] = std::move(m)).get();
}

CameraPlacement placement(const LoadedModel& m, Resolution r, Distance d) {
    const double pixels = d == Distance::Near ? 0.45 * r.height : r.height / 16.0;
    const double tangent = pixels / kProjectionScale;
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
    computeBasis(camera);
}

void rotateStage(Scene& scene) {
    for (std::int32_t i = 0; i < scene.meshCount; ++i) {
        rotateMesh(*scene.meshes[i], 0, 1, 0);
    }
}

void projectStage(Scene& scene) {
    projectScene(scene);
}

// drawScene's orderings: meshes by centroid depth, then each mesh's faces by
// mean depth, the mean worked out once per face and only the later one of a
// compared pair rounded to a float.
void sortStage(Scene& scene) {
    depthSort(scene.meshes, scene.meshCount, scene.sortScratch.meshes,
              [](const Mesh* p, const Mesh* q) { return compareMeshDepth(*p, *q); });
    SortScratch& scratch = scene.sortScratch;
    for (std::int32_t m = 0; m < scene.meshCount; ++m) {
        Mesh& mesh = *scene.meshes[m];
        const auto count = static_cast<std::size_t>(mesh.faceCount);
        if (scratch.keyedFaces.size() < count) {
            scratch.keyedFaces.resize(count);
        }
        DepthKeyedFace* keyed = scratch.keyedFaces.data();
        for (std::size_t i = 0; i < count; ++i) {
            keyed[i] = {meanDepth(*mesh.faces[i]), mesh.faces[i]};
        }
        depthSort(keyed, mesh.faceCount, scratch.faces,
                  [](const DepthKeyedFace& p, const DepthKeyedFace& q) {
                      return truncToInt32(double{static_cast<float>(q.depth)} - p.depth);
                  });
        for (std::size_t i = 0; i < count; ++i) {
            mesh.faces[i] = keyed[i].face;
        }
    }
}

void dispatchStage(Scene& scene) {
    const std::int32_t maxY = scene.maxY;
    scene.maxY = -1;
    for (std::int32_t m = 0; m < scene.meshCount; ++m) {
        Mesh& mesh = *scene.meshes[m];
        for (std::int32_t i = 0; i < mesh.faceCount; ++i) {
            drawFace(*mesh.faces[i]);
        }
    }
    scene.maxY = maxY;
}

namespace {
bool visible(const Face& face) {
    const Scene& scene = *face.scene;
    setWorkDiff(*scene.activeCamera->position, *face.a);
    return dotWorld(*face.normal, *scene.work) > 0.0 && face.a->view.z > 0.0f &&
           face.b->view.z > 0.0f && face.c->view.z > 0.0f;
}

bool onScreen(const Scene& scene, const ScenePoint& p) {
    return p.screenX >= 0 && p.screenX <= scene.maxX && p.screenY >= 0 && p.screenY <= scene.maxY;
}

std::uint64_t pixelsOf(const ScenePoint& p, const ScenePoint& q) {
    if (!onScreen(*p.scene, p) || !onScreen(*p.scene, q)) {
        return 0;
    }
    const std::int64_t dx = std::llabs(std::int64_t{p.screenX} - q.screenX);
    const std::int64_t dy = std::llabs(std::int64_t{p.screenY} - q.screenY);
    return static_cast<std::uint64_t>(std::max(dx, dy) + 1);
}
} // namespace

void collectVisible(Scene& scene, std::vector<const Face*>& out) {
    out.clear();
    for (std::int32_t m = 0; m < scene.meshCount; ++m) {
        const Mesh& mesh = *scene.meshes[m];
        for (std::int32_t i = 0; i < mesh.faceCount; ++i) {
            if (visible(*mesh.faces[i])) {
                out.push_back(mesh.faces[i]);
            }
        }
    }
}

void lineStage(const std::vector<const Face*>& faces) {
    for (const Face* face : faces) {
        drawWireFace(*face);
    }
}

std::uint64_t linePixels(const std::vector<const Face*>& faces) {
    std::uint64_t pixels = 0;
    for (const Face* f : faces) {
        pixels += pixelsOf(*f->a, *f->b) + pixelsOf(*f->b, *f->c) + pixelsOf(*f->c, *f->a);
    }
    return pixels;
}
