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

bool wholeInFrontOfEye(const Face& face) {
    return inFrontOfEye(*face.a) && inFrontOfEye(*face.b) && inFrontOfEye(*face.c);
}

bool isVisible(const Face& face) {
    return facesTheEye(face) && wholeInFrontOfEye(face);
}

// isVisible's answer without its one side effect, the difference it leaves in
// the work point: the same float difference and the same double products.
bool isVisibleLeavingWork(const Face& face) {
    const Vec3 toEye = worldDiff(*face.scene->activeCamera->position, *face.a);
    return dot(face.normal->world, toEye) > 0.0 && wholeInFrontOfEye(face);
}

// The face loops visit faces in depth order, which scatters their reads over
// the whole mesh: each loop asks for the face records some iterations ahead,
// and for the points they name half as far ahead, by when the face is there.
constexpr std::size_t kFaceLookAhead = 16;
constexpr std::size_t kPointLookAhead = kFaceLookAhead / 2;

void prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

void prefetchPoints(const Face& face) {
    prefetch(&face.a->view);
    prefetch(&face.b->view);
    prefetch(&face.c->view);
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
    // Nothing drawn moves a point or the eye, so the visibility test can be
    // taken here, while each face is at hand anyway. The per-vertex mode tests
    // nothing, and its scene need not even have a camera.
    const bool testFaces = mesh.drawMode != shade::vertices;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kFaceLookAhead < count) {
            prefetch(mesh.faces[i + kFaceLookAhead]);
        }
        if (i + kPointLookAhead < count) {
            const Face& ahead = *mesh.faces[i + kPointLookAhead];
            prefetchPoints(ahead);
            prefetch(&ahead.normal->world);
        }
        Face& face = *mesh.faces[i];
        keyed[i] = {meanDepth(face), &face, testFaces && isVisibleLeavingWork(face)};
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
    // Faces the sort found hidden are passed over without being read again.
    // The work point carries nothing from one face to the next (every use
    // writes it first), so only the last face needs the full drawFace, to
    // leave in it what the frame has always left.
    const DepthKeyedFace* keyed = mesh.scene->sortScratch.keyedFaces.data();
    const std::int32_t last = mesh.faceCount - 1;
    const auto count = static_cast<std::size_t>(mesh.faceCount);
    for (mesh.cursor = 0; mesh.cursor < last; ++mesh.cursor) {
        const auto i = static_cast<std::size_t>(mesh.cursor);
        if (i + kFaceLookAhead < count && keyed[i + kFaceLookAhead].visible) {
            prefetch(keyed[i + kFaceLookAhead].face);
        }
        if (i + kPointLookAhead < count && keyed[i + kPointLookAhead].visible) {
            prefetchPoints(*keyed[i + kPointLookAhead].face);
        }
        if (keyed[i].visible) {
            drawVisibleFace(*keyed[i].face);
        }
    }
    if (last >= 0) {
        mesh.cursor = last;
        drawFace(*mesh.faces[last]);
        mesh.cursor = mesh.faceCount;
    }
}

void drawFace(Face& face) {
    if (!isVisible(face)) {
        return;
    }
    drawVisibleFace(face);
}

void drawVisibleFace(Face& face) {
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
