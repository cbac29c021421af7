// A point record of its own: a light, a camera's eye or target, a mesh's
// centroid. Mesh vertices are not points of this kind: a mesh keeps them in
// columns (scene/mesh.hpp).
#pragma once

#include "scene/vec3.hpp"

#include <cstdint>

struct Scene;

struct ScenePoint {
    Vec3 world;
    Vec3 view; // camera space, written by the projection
    std::int32_t screenX = 0;
    std::int32_t screenY = 0;

    // Registers the point with its scene, which frees it at teardown.
    explicit ScenePoint(Scene* owner);
    ScenePoint(float x, float y, float z, Scene* owner);
    ScenePoint(const ScenePoint&) = delete;
    ScenePoint& operator=(const ScenePoint&) = delete;

    void setCoords(float x, float y, float z) { world = {x, y, z}; }
};
