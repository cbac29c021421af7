// A camera: eye, target and the unit basis worked out from them once.
#pragma once

#include "scene/vec3.hpp"

struct Scene;
struct ScenePoint;

struct Camera {
    ScenePoint* target = nullptr;
    ScenePoint* position = nullptr;
    Scene* scene = nullptr;
    Vec3 forward;
    Vec3 up;
    Vec3 right;

    // Needs the scene's work point: the basis is computed through it.
    Camera(float px, float py, float pz, float tx, float ty, float tz, Scene* owner);
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
};
