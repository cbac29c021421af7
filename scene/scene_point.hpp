// The one 3D point record of the scene: mesh vertices, face and vertex normals,
// mesh positions and centroids, lights, camera points and the scratch vector.
// A point placed on a centre keeps world = center + local.
#pragma once

#include "scene/vec3.hpp"

#include <cstdint>

struct Scene;

struct ScenePoint {
    Scene* scene = nullptr;
    Vec3 world;
    Vec3 view;   // camera space, written by the projection
    Vec3 local;  // offset from center; the rotation turns it in place
    Vec3 center; // the owning mesh's position for vertices and normals
    std::int32_t screenX = 0;
    std::int32_t screenY = 0;
    std::int32_t faceCount = 0; // faces naming this vertex
    std::int32_t u = 0;         // texture coordinates as 16-bit fractions
    std::int32_t v = 0;
    Vec3 normalSum;                    // summed, then averaged, face normals
    ScenePoint* normalPoint = nullptr; // the vertex's own normal in its mesh's normals
    std::int32_t intensity = 0;        // light intensity 0..255

    explicit ScenePoint(Scene* owner);
    ScenePoint(float x, float y, float z, Scene* owner);
    ScenePoint(const ScenePoint&) = delete;
    ScenePoint& operator=(const ScenePoint&) = delete;

    void setCoords(float x, float y, float z);
    void clearNormal();
    void attachToCenter(const ScenePoint& p);
    void updateWorld();
    void setUV(float u, float v);
    void addNormal(float x, float y, float z);
    void averageNormal();
};
