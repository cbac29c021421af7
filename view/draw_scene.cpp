// Painter's ordering with back-face culling: whatever is drawn later covers
// what was drawn before, so meshes and faces go from far to near.
#include "view/draw_scene.hpp"

#include "raster/line.hpp"
#include "raster/render_target.hpp"
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/shade_mode.hpp"
#include "view/depth_order.hpp"
#include "view/lighting.hpp"

namespace {
// The float nearest one third, multiplied in rather than dividing by 3.
constexpr double kOneThird = 0.33333334f;

bool isFilled(ShadeMode mode) {
    return mode >= shade::flat && mode <= shade::smoothAlt;
}

// Sized on the first pass after the mesh changed size; no pass after that
// allocates. Until the stages fill them, no face is visible.
void fitFrameColumns(Mesh& mesh) {
    Mesh::FrameFaces& frame = mesh.frame;
    if (frame.state.size() != mesh.faceCount) {
        frame.state.assign(mesh.faceCount, 0);
        frame.visible.resize(mesh.faceCount);
        frame.depthStep.resize(mesh.faceCount);
        frame.farToNear.resize(mesh.faceCount);
        frame.visibleCount = 0;
        frame.anyFilled = false;
    }
}

// Strictly in front, and a NaN depth is not: nothing is clipped against the
// eye plane, so a face with any vertex on or behind it is dropped whole.
bool wholeInFrontOfEye(const float* depths, const Face& corners) {
    return depths[corners.a] > 0.0f && depths[corners.b] > 0.0f && depths[corners.c] > 0.0f;
}

// The eye on the side of the face's plane that its normal points into. The
// vector to the eye is left unnormalised: only the sign matters. A NaN normal
// (a face of zero area) fails the test.
bool facesTheEye(const Mesh& mesh, std::int32_t face, const Face& corners, const Vec3& eye) {
    return dot(mesh.faceNormal(face), difference(eye, mesh.position(corners.a))) > 0.0;
}

// Draws edges between the mesh's vertices: the line's pen and the screen
// positions, held where no store into the frame can be taken to change them.
struct EdgeDrawer {
    LinePen pen;
    const ScreenPosition* screen;

    void operator()(std::int32_t from, std::int32_t to) const {
        const ScreenPosition p = screen[from];
        const ScreenPosition q = screen[to];
        drawLine(pen, p.x, p.y, q.x, q.y);
    }
};

EdgeDrawer edgeDrawer(const Mesh& mesh, RenderTarget& target, std::uint32_t pixel) {
    return {penFor(target, pixel), mesh.vertices.screen.data()};
}

// Texture mapping has no pixel stage: a mapped face is accepted and left undrawn.
void drawMappedFace(const Mesh&, std::int32_t) {}
void drawVertex(const Mesh&, std::int32_t, std::int32_t) {}
} // namespace

double meanDepth(const Mesh& mesh, std::int32_t face) {
    const Face& c = mesh.faces.corners[face];
    const float* depths = mesh.vertices.viewZ.data();
    return (double{depths[c.c]} + depths[c.b] + depths[c.a]) * kOneThird;
}

bool isVisible(const Mesh& mesh, std::int32_t face, const Vec3& eye) {
    const Face& corners = mesh.faces.corners[face];
    return facesTheEye(mesh, face, corners, eye) &&
           wholeInFrontOfEye(mesh.vertices.viewZ.data(), corners);
}

void orderMeshes(Scene& scene) {
    OrderScratch& scratch = scene.orderScratch;
    scratch.meshKeys.resize(scene.meshCount);
    scratch.meshIndex.resize(scene.meshCount);
    scratch.meshOrder.resize(scene.meshCount);
    StepRange range;
    for (std::int32_t i = 0; i < scene.meshCount; ++i) {
        scratch.meshKeys[i] = depthStep(scene.meshes[i]->centroid->view.z);
        scratch.meshIndex[i] = i;
        range.add(scratch.meshKeys[i]);
    }
    orderFarToNear(scratch.meshKeys.data(), scratch.meshIndex.data(), scene.meshCount,
                   scene.meshCount, range, scratch.meshOrder.data(), scratch.counting);
}

namespace {
// The state a visible face of this mode gets.
std::uint8_t visibleState(ShadeMode mode) {
    return static_cast<std::uint8_t>(face_state::visible |
                                     (mode == shade::wireFrame ? face_state::wire : 0));
}

// What testFaces' loop must work out, by what the mesh's modes say up front:
// faces that share one mode need not read the mode column (one pointer fewer
// is held in the loop), and a wire-frame mesh needs no depth steps, since its
// lines draw in face order.
enum class FaceModes { sharedWire, shared, mixed };

// The loop reads the columns through plain pointers and the eye from a copy:
// its byte stores could otherwise alias the columns' own or the eye, which
// would then be loaded again for every face. It takes no branch on a face's
// visibility, which follows no pattern a predictor could learn: every face is
// written to the list's next place, and the count moves past the visible ones.
template <FaceModes kModes>
void testEachFace(Mesh& mesh, const Vec3 eye) {
    constexpr bool kSteps = kModes != FaceModes::sharedWire;
    constexpr bool kShared = kModes != FaceModes::mixed;
    Mesh::FrameFaces& frame = mesh.frame;
    const Face* const corners = mesh.faces.corners.data();
    const float* const nx = mesh.faces.normalX.data();
    const float* const ny = mesh.faces.normalY.data();
    const float* const nz = mesh.faces.normalZ.data();
    const float* const xs = mesh.vertices.x.data();
    const float* const ys = mesh.vertices.y.data();
    const float* const zs = mesh.vertices.z.data();
    const float* const depths = mesh.vertices.viewZ.data();
    const ShadeMode* const modes = mesh.faces.mode.data();
    const ShadeMode sharedMode = kShared ? modes[0] : 0;
    const std::uint8_t sharedState = visibleState(sharedMode);
    std::uint8_t* const state = frame.state.data();
    std::int32_t* const visible = frame.visible.data();
    std::int32_t* const steps = frame.depthStep.data();
    const std::int32_t faceCount = mesh.faceCount;
    std::int32_t count = 0;
    StepRange range;
    bool anyFilled = false;
    for (std::int32_t f = 0; f < faceCount; ++f) {
        const Face c = corners[f];
        const Vec3 a{xs[c.a], ys[c.a], zs[c.a]};
        const float depthA = depths[c.a];
        const float depthB = depths[c.b];
        const float depthC = depths[c.c];
        const bool faces = dot(Vec3{nx[f], ny[f], nz[f]}, difference(eye, a)) > 0.0;
        const bool inFront = (depthA > 0.0f) & (depthB > 0.0f) & (depthC > 0.0f);
        const bool shown = faces & inFront;
        const std::uint8_t shownState = kShared ? sharedState : visibleState(modes[f]);
        state[f] = shown ? shownState : 0;
        visible[count] = f;
        if constexpr (kSteps) {
            const std::int32_t step = depthStep((double{depthC} + depthB + depthA) * kOneThird);
            steps[count] = step;
            range.lowest = shown && step < range.lowest ? step : range.lowest;
            range.highest = shown && step > range.highest ? step : range.highest;
        }
        if constexpr (!kShared) {
            anyFilled |= shown & isFilled(modes[f]);
        }
        count += shown ? 1 : 0;
    }
    if constexpr (kShared) {
        anyFilled = count > 0 && isFilled(sharedMode);
    }
    frame.visibleCount = count;
    frame.lowestStep = range.lowest;
    frame.highestStep = range.highest;
    frame.anyFilled = anyFilled;
}
} // namespace

// Unless the mesh is all wire-frame, each face also gets its depth step here,
// while its corners' depths are at hand; only the visible faces' steps are
// kept in the list.
void testFaces(Mesh& mesh, const Vec3& eye) {
    fitFrameColumns(mesh);
    if (!mesh.facesShareMode || mesh.faceCount == 0) {
        testEachFace<FaceModes::mixed>(mesh, eye);
    } else if (mesh.faces.mode[0] == shade::wireFrame) {
        testEachFace<FaceModes::sharedWire>(mesh, eye);
    } else {
        testEachFace<FaceModes::shared>(mesh, eye);
    }
}

// Only the filled faces need the order: the wire-frame draws in face order.
void orderFaces(Mesh& mesh, OrderScratch& scratch) {
    Mesh::FrameFaces& frame = mesh.frame;
    if (!frame.anyFilled) {
        return;
    }
    orderFarToNear(frame.depthStep.data(), frame.visible.data(), frame.visibleCount, mesh.faceCount,
                   {frame.lowestStep, frame.highestStep}, frame.farToNear.data(), scratch.counting);
}

void drawFaces(Mesh& mesh, const Scene& scene, RenderTarget& target, std::uint32_t pixel) {
    if (mesh.frame.anyFilled) {
        for (std::int32_t i = 0; i < mesh.frame.visibleCount; ++i) {
            const std::int32_t f = mesh.frame.farToNear[i];
            if (isFilled(mesh.faces.mode[f])) {
                drawVisibleFace(mesh, f, scene, target, pixel);
            }
        }
    }
    forEachDrawnEdge(mesh, edgeDrawer(mesh, target, pixel));
}

// The per-vertex mode draws no face: there is nothing to test or order.
void drawMesh(Mesh& mesh, Scene& scene, RenderTarget& target, std::uint32_t pixel) {
    if (mesh.drawMode == shade::vertices) {
        drawVertices(mesh, -1);
        return;
    }
    testFaces(mesh, scene.activeCamera->position->world);
    orderFaces(mesh, scene.orderScratch);
    drawFaces(mesh, scene, target, pixel);
}

// The colour is read once, so that every line of the pass has the same value
// even while the settings change it.
void drawScene(Scene& scene, RenderTarget& target) {
    const std::uint32_t pixel = pixelValue(scene.color.load(std::memory_order_relaxed));
    orderMeshes(scene);
    for (std::int32_t m : scene.orderScratch.meshOrder) {
        drawMesh(*scene.meshes[m], scene, target, pixel);
    }
}

void drawFace(Mesh& mesh, std::int32_t face, const Scene& scene, RenderTarget& target,
              std::uint32_t pixel) {
    if (isVisible(mesh, face, scene.activeCamera->position->world)) {
        drawVisibleFace(mesh, face, scene, target, pixel);
    }
}

void drawVisibleFace(Mesh& mesh, std::int32_t face, const Scene& scene, RenderTarget& target,
                     std::uint32_t pixel) {
    switch (mesh.faces.mode[face]) {
    case shade::wireFrame:
        drawWireFace(mesh, face, target, pixel);
        break;
    case shade::flat:
    case shade::flatAlt:
        lightFlat(mesh, face, scene, target);
        break;
    case shade::smooth:
    case shade::smoothFaceNormal:
    case shade::smoothAlt:
        lightSmooth(mesh, face, scene, target);
        break;
    case shade::mapped:
    case shade::mappedAlt:
        drawMappedFace(mesh, face);
        break;
    default: // shade::blank and every unknown mode
        break;
    }
}

void drawWireFace(const Mesh& mesh, std::int32_t face, RenderTarget& target, std::uint32_t pixel) {
    const Face& c = mesh.faces.corners[face];
    const EdgeDrawer draw = edgeDrawer(mesh, target, pixel);
    draw(c.a, c.b);
    draw(c.b, c.c);
    draw(c.c, c.a);
}

void drawVertices(const Mesh& mesh, std::int32_t value) {
    for (std::int32_t v = 0; v < mesh.vertexCount; ++v) {
        drawVertex(mesh, v, value);
    }
}
