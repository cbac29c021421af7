// The move into the active camera's view space and the projection about the
// target's centre with the factor 256.
#pragma once

#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene_point.hpp"
#include "scene/truncate.hpp"
#include "scene/vec3.hpp"

#include <cstdint>

struct RenderTarget;
struct Scene;
struct ScenePoint;

// Screen distance of a point one unit to the side at depth 1.
inline constexpr double kProjectionScale = 256.0;

// The eye and the unit axes of a camera's view space.
struct ViewBasis {
    Vec3 eye;
    Vec3 right;
    Vec3 up;
    Vec3 forward;
};

inline ViewBasis viewBasis(const Camera& camera) {
    return {camera.position->world, camera.right, camera.up, camera.forward};
}

// The camera-space triple of a scene position: its offset from the eye, in
// double, along right, up and forward, each sum taken z, y, x and rounded.
inline Vec3 viewOf(const ViewBasis& basis, double x, double y, double z) {
    const double dx = x - basis.eye.x;
    const double dy = y - basis.eye.y;
    const double dz = z - basis.eye.z;
    const auto along = [&](const Vec3& axis) {
        return static_cast<float>(dz * axis.z + dy * axis.y + dx * axis.x);
    };
    return {along(basis.right), along(basis.up), along(basis.forward)};
}

// v held to [lowest, highest]; written as comparisons, which the loops below
// turn into vector selects.
inline double clampTo(double v, double lowest, double highest) {
    const double raised = v < lowest ? lowest : v;
    return raised > highest ? highest : raised;
}

// centre - T(offset) for a truncated offset T, saturated to the int32 range;
// a NaN offset counts as 0. Written in double, without branches, so that the
// projection loop vectorises: every value involved is an exact integer there.
inline std::int32_t screenCoordinate(std::int32_t centre, double offset) {
    constexpr double kLowest = -2147483648.0;
    constexpr double kHighest = 2147483647.0;
    const double truncated =
        static_cast<std::int32_t>(clampTo(offset == offset ? offset : 0.0, kLowest, kHighest));
    const double moved = static_cast<double>(centre) - truncated;
    return static_cast<std::int32_t>(clampTo(moved, kLowest, kHighest));
}

// screenCoordinate for a centre that is not negative, as in every frame that
// can be drawn. Then centre - T overflows only where T itself saturates low,
// and one clamp of the offset to [centre - (2^31 - 1), 2^31 - 1] gives both
// saturations; the subtraction that follows stays in range.
inline std::int32_t screenCoordinateAbout(std::int32_t centre, double offset) {
    constexpr double kHighest = 2147483647.0;
    const double held =
        clampTo(offset == offset ? offset : 0.0, static_cast<double>(centre) - kHighest, kHighest);
    return centre - static_cast<std::int32_t>(held);
}

// The offsets of a view triple strictly in front of the eye from the centre:
// the quotient is formed first, then scaled.
inline double offsetX(const Vec3& view) {
    return double{view.x} / view.z * -kProjectionScale;
}
inline double offsetY(const Vec3& view) {
    return double{view.y} / view.z * kProjectionScale;
}

// Where a view triple strictly in front of the eye lands.
inline ScreenPosition screenOf(const Vec3& view, std::int32_t centerX, std::int32_t centerY) {
    return {screenCoordinate(centerX, offsetX(view)), screenCoordinate(centerY, offsetY(view))};
}

// toView: the point's view triple, then project.
void toView(ScenePoint& point, const Camera& camera, const RenderTarget& target);
// Only a point strictly in front of the eye gets a new screen position; one
// on or behind the eye plane, or with a NaN depth, keeps the one it had.
void project(ScenePoint& point, const RenderTarget& target);
// The centroid, then every vertex.
void projectMesh(Mesh& mesh, const Camera& camera, const RenderTarget& target);
// Every mesh, through the scene's active camera.
void projectScene(Scene& scene, const RenderTarget& target);
