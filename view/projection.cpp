#include "view/projection.hpp"

#include "raster/render_target.hpp"
#include "scene/camera.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

void project(ScenePoint& point, const RenderTarget& target) {
    if (point.view.z > 0.0f) {
        const ScreenPosition s = screenOf(point.view, target.centerX, target.centerY);
        point.screenX = s.x;
        point.screenY = s.y;
    }
}

void toView(ScenePoint& point, const Camera& camera, const RenderTarget& target) {
    point.view = viewOf(viewBasis(camera), point.world.x, point.world.y, point.world.z);
    project(point, target);
}

namespace {
// The vertices go through in blocks: first their view triples, then their
// screen positions. Two short loops hold fewer values at once than one long
// one, and both vectorise. The basis is copied into a local: the stores into
// the columns, floats like it, could otherwise change it for all the compiler
// knows, and the loops would not vectorise.
constexpr std::int32_t kBlock = 256;

template <bool kCentreNotNegative>
void projectVertices(Mesh::Vertices& v, std::int32_t count, const ViewBasis basis, std::int32_t cx,
                     std::int32_t cy) {
    float viewX[kBlock];
    float viewY[kBlock];
    for (std::int32_t first = 0; first < count; first += kBlock) {
        const std::int32_t n = count - first < kBlock ? count - first : kBlock;
        const float* xs = v.x.data() + first;
        const float* ys = v.y.data() + first;
        const float* zs = v.z.data() + first;
        float* depths = v.viewZ.data() + first;
        ScreenPosition* screen = v.screen.data() + first;
        for (std::int32_t i = 0; i < n; ++i) {
            const Vec3 view = viewOf(basis, xs[i], ys[i], zs[i]);
            viewX[i] = view.x;
            viewY[i] = view.y;
            depths[i] = view.z;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            const Vec3 view{viewX[i], viewY[i], depths[i]};
            ScreenPosition moved;
            if constexpr (kCentreNotNegative) {
                moved = {screenCoordinateAbout(cx, offsetX(view)),
                         screenCoordinateAbout(cy, offsetY(view))};
            } else {
                moved = screenOf(view, cx, cy);
            }
            const ScreenPosition kept = screen[i];
            const bool inFront = view.z > 0.0f;
            screen[i] = {inFront ? moved.x : kept.x, inFront ? moved.y : kept.y};
        }
    }
}
} // namespace

void projectMesh(Mesh& mesh, const Camera& camera, const RenderTarget& target) {
    toView(*mesh.centroid, camera, target);
    const ViewBasis basis = viewBasis(camera);
    const std::int32_t cx = target.centerX;
    const std::int32_t cy = target.centerY;
    if (cx >= 0 && cy >= 0) {
        projectVertices<true>(mesh.vertices, mesh.vertexCount, basis, cx, cy);
    } else {
        projectVertices<false>(mesh.vertices, mesh.vertexCount, basis, cx, cy);
    }
}

void projectScene(Scene& scene, const RenderTarget& target) {
    const Camera& camera = *scene.activeCamera;
    for (Mesh* mesh : scene.meshes) {
        projectMesh(*mesh, camera, target);
    }
}
