// Painter's ordering with back-face culling: whatever is drawn later covers
// what was drawn before, so meshes and faces go from far to near.
#include "view/draw_scene.hpp"

#include "raster/line.hpp"
#include "scene/camera.hpp"
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/shade_mode.hpp"
#include "scene/truncate.hpp"
#include "view/camera_view.hpp"
#include "view/depth_sort.hpp"
#include "view/lighting.hpp"

namespace {
// The float nearest one third, multiplied in rather than dividing by 3: the
// truncated depth comparisons can turn on the last bit of a mean.
constexpr double kOneThird = 0.33333334f;

// Strictly in front, and a NaN depth is not: nothing is clipped against the
// eye plane, so a face with any vertex on or behind it is dropped whole.
bool inFrontOfEye(const ScenePoint& point) {
    return point.view.z > 0.0f;
}

// The eye on the side of the face's plane that its normal points into. The
// vector to the eye is left unnormalised: only the sign matters. A NaN normal
// (a face of zero area) fails the test.
bool facesTheEye(const Face& face) {
    const Scene& scene = *face.scene;
    setWorkDiff(*scene.activeCamera->position, *face.a);
    return dotWorld(*face.normal, *scene.work) > 0.0;
}

bool isVisible(const Face& face) {
    return facesTheEye(face) && inFrontOfEye(*face.a) && inFrontOfEye(*face.b) &&
           inFrontOfEye(*face.c);
}

// Texture mapping has no pixel stage: a mapped face is accepted and left undrawn.
void drawMappedFace(const Face&) {}
} // namespace

double meanDepth(const Face& face) {
    return (double{face.c->view.z} + face.b->view.z + face.a->view.z) * kOneThird;
}

std::int32_t compareMeshDepth(const Mesh& p, const Mesh& q) {
    return truncToInt32(double{q.centroid->view.z} - p.centroid->view.z);
}

// Only q's mean is rounded to a float before the difference is taken.
static std::int32_t compareMeanDepths(double p, double q) {
    return truncToInt32(double{static_cast<float>(q)} - p);
}

std::int32_t compareFaceDepth(const Face& p, const Face& q) {
    return compareMeanDepths(meanDepth(p), meanDepth(q));
}

// The same order as sorting the faces with compareFaceDepth, but each mean is
// worked out once per frame rather than twice per comparison.
static void sortFacesByDepth(Mesh& mesh) {
    SortScratch& scratch = mesh.scene->sortScratch;
    const auto count = static_cast<std::size_t>(mesh.faceCount > 0 ? mesh.faceCount : 0);
    if (scratch.keyedFaces.size() < count) {
        scratch.keyedFaces.resize(count);
    }
    DepthKeyedFace* keyed = scratch.keyedFaces.data();
    for (std::size_t i = 0; i < count; ++i) {
        keyed[i] = {meanDepth(*mesh.faces[i]), mesh.faces[i]};
    }
    depthSort(keyed, mesh.faceCount, scratch.faces,
              [](const DepthKeyedFace& p, const DepthKeyedFace& q) {
                  return compareMeanDepths(p.depth, q.depth);
              });
    for (std::size_t i = 0; i < count; ++i) {
        mesh.faces[i] = keyed[i].face;
    }
}

void drawScene(Scene& scene) {
    depthSort(scene.meshes, scene.meshCount, scene.sortScratch.meshes,
              [](const Mesh* p, const Mesh* q) { return compareMeshDepth(*p, *q); });
    for (std::int32_t i = 0; i < scene.meshCount; ++i) {
        drawMesh(*scene.meshes[i]);
    }
}

// The faces are sorted in every mode, the per-vertex mode included, so that
// their order carries over the same way into the next frame.
void drawMesh(Mesh& mesh) {
    sortFacesByDepth(mesh);
    if (mesh.drawMode == shade::vertices) {
        drawVertices(mesh, -1);
        return;
    }
    for (mesh.cursor = 0; mesh.cursor < mesh.faceCount; ++mesh.cursor) {
        drawFace(*mesh.faces[mesh.cursor]);
    }
}

void drawFace(Face& face) {
    if (!isVisible(face)) {
        return;
    }
    switch (face.shadeMode) {
    case shade::wireFrame:
        drawWireFace(face);
        break;
    case shade::flat:
    case shade::flatAlt:
        lightFlat(face);
        break;
    case shade::smooth:
    case shade::smoothFaceNormal:
    case shade::smoothAlt:
        lightSmooth(face);
        break;
    case shade::mapped:
    case shade::mappedAlt:
        drawMappedFace(face);
        break;
    default: // shade::blank and every unknown mode
        break;
    }
}

void drawVertices(Mesh& mesh, std::int32_t value) {
    for (mesh.cursor = 0; mesh.cursor < mesh.vertexCount; ++mesh.cursor) {
        drawVertex(*mesh.vertices[mesh.cursor], value);
    }
}

// The per-vertex mode's hook: the mode exists, a point renderer does not.
void drawVertex(ScenePoint&, std::int32_t) {}
