/*
 * Turns world positions into framebuffer positions through the scene's active camera. computeBasis
 * stores three axes in the camera, derived from its position and target; toView measures a point
 * along them and hands it straight to project. The axes must therefore be recomputed after the
 * camera or its target moves and before projectScene walks the meshes.
 */
#include "view/camera_view.hpp"

#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/truncate.hpp"

#include <cmath>
#include <cstdint>

Vec3 worldDiff(const ScenePoint& p, const ScenePoint& q) {
    return {p.world.x - q.world.x, p.world.y - q.world.y, p.world.z - q.world.z};
}

double dot(const Vec3& a, const Vec3& b) {
    return double{a.z} * b.z + double{a.y} * b.y + double{a.x} * b.x;
}

void setWorkDiff(const ScenePoint& p, const ScenePoint& q) {
    p.scene->work->world = worldDiff(p, q);
}

double dotWorld(const ScenePoint& p, const ScenePoint& q) {
    return dot(p.world, q.world);
}

void normalize(ScenePoint& point) {
    point.world = unitVector(point.world.x, point.world.y, point.world.z);
    point.local = unitVector(point.local.x, point.local.y, point.local.z);
}

// Forward toward the target, up from the world's vertical made orthogonal to
// it, right = up x forward: a left-handed view space.
void computeBasis(Camera& camera) {
    // The scene's work point is overwritten here, world and local alike, so nothing kept in them
    // survives the call.
    ScenePoint& work = *camera.scene->work;
    setWorkDiff(*camera.target, *camera.position);
    normalize(work);
    const Vec3 f = work.world;
    camera.forward = f;
    // This is (0, 1, 0) minus its part along f. For f = (0, 0.6, 0.8) it is (0, 0.64, -0.48) with
    // length 0.8, so up is (0, 0.8, -0.6) and right (1, 0, 0).
    const double ux = -double{f.x} * f.y;
    const double uy = 1.0 - double{f.y} * f.y;
    const double uz = -double{f.y} * f.z;
    const double length = static_cast<float>(std::sqrt(ux * ux + uy * uy + uz * uz));
    const Vec3 up{static_cast<float>(ux / length), static_cast<float>(uy / length),
                  static_cast<float>(uz / length)};
    camera.up = up;
    camera.right = {static_cast<float>(double{up.y} * f.z - double{up.z} * f.y),
                    static_cast<float>(double{up.z} * f.x - double{up.x} * f.z),
                    static_cast<float>(double{up.x} * f.y - double{up.y} * f.x)};
}

static float along(const Vec3& axis, double dx, double dy, double dz) {
    return static_cast<float>(dz * axis.z + dy * axis.y + dx * axis.x);
}

void toView(ScenePoint& point) {
    const Camera& camera = *point.scene->activeCamera;
    const Vec3& eye = camera.position->world;
    const double dx = double{point.world.x} - eye.x;
    const double dy = double{point.world.y} - eye.y;
    const double dz = double{point.world.z} - eye.z;
    point.view = {along(camera.right, dx, dy, dz), along(camera.up, dx, dy, dz),
                  along(camera.forward, dx, dy, dz)};
    project(point);
}

// Off-screen results are kept as they come, saturated to the int32 range.
void project(ScenePoint& point) {
    const Vec3& v = point.view;
    // The negated test also catches a NaN depth; the point then keeps its earlier screen position.
    if (!(v.z > 0.0f)) {
        return;
    }
    const Scene& scene = *point.scene;
    // Screen y grows downward: v = (1, 0.5, 2) with centre (160, 100) gives qx = -128 and qy = 64,
    // hence (288, 36).
    const double qx = double{v.x} / v.z * -kProjectionScale;
    const double qy = double{v.y} / v.z * kProjectionScale;
    // Subtracting in 64 bits keeps the difference from overflowing before it is saturated.
    point.screenX = saturateToInt32(std::int64_t{scene.centerX} - truncToInt32(qx));
    point.screenY = saturateToInt32(std::int64_t{scene.centerY} - truncToInt32(qy));
}

void projectMesh(Mesh& mesh) {
    toView(*mesh.centroid);
    // Counting in the mesh's own cursor means a change to it during toView would skip or repeat
    // vertices.
    for (mesh.cursor = 0; mesh.cursor < mesh.vertexCount; ++mesh.cursor) {
        toView(*mesh.vertices[mesh.cursor]);
    }
}

void projectScene(Scene& scene) {
    for (std::int32_t i = 0; i < scene.meshCount; ++i) {
        projectMesh(*scene.meshes[i]);
    }
}
