// A camera: eye, target and the unit basis worked out from them once.
#pragma once

#include "scene/vec3.hpp"

struct Scene;
struct ScenePoint;

struct Camera {
    ScenePoint* target = nullptr;
    ScenePoint* position = nullptr;
    Vec3 forward;
    Vec3 up;
    Vec3 right;

    Camera(float px, float py, float pz, float tx, float ty, float tz, Scene* owner);
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Forward toward the target, up from the world's vertical made orthogonal
    // to it, right = up x forward: a left-handed view space. A camera on its
    // target, or looking straight up or down, gets a NaN basis.
    void computeBasis();
};
