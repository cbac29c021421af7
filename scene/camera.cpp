/*
 * Registers a camera with its scene, places its two points there and derives the view basis from
 * them. The basis is a snapshot: moving either point later needs another computeBasis call.
 */
#include "scene/camera.hpp"

#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <cmath>

Camera::Camera(float px, float py, float pz, float tx, float ty, float tz, Scene* owner) {
    owner->registerRecord(this, RecordKind::Camera);
    position = owner->place<ScenePoint>(px, py, pz);
    target = owner->place<ScenePoint>(tx, ty, tz);
    computeBasis();
}

void Camera::computeBasis() {
    const Vec3 f = unitVector(difference(target->world, position->world));
    forward = f;
    // The world's vertical (0, 1, 0) minus its part along f: f = (0, 0.6, 0.8) leaves (0, 0.64,
    // -0.48) of length 0.8, so up becomes (0, 0.8, -0.6).
    const double ux = -double{f.x} * f.y;
    const double uy = 1.0 - double{f.y} * f.y;
    const double uz = -double{f.y} * f.z;
    const double length = static_cast<float>(std::sqrt(ux * ux + uy * uy + uz * uz));
    up = {static_cast<float>(ux / length), static_cast<float>(uy / length),
          static_cast<float>(uz / length)};
    const Vec3d r = cross({up.x, up.y, up.z}, {f.x, f.y, f.z});
    right = {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)};
}
