// Whole-degree turns of a mesh, applied in place to its points' local triples.
#pragma once

#include <cstdint>

struct Mesh;
struct ScenePoint;

// Sines and cosines of the last turn's three angles.
struct MeshRotation {
    float sinA = 0.0f;
    float cosA = 1.0f;
    float sinB = 0.0f;
    float cosB = 1.0f;
    float sinC = 0.0f;
    float cosC = 1.0f;
};

// a about X, b about the vertical Y axis, c about Z, in whole degrees.
void rotateMesh(Mesh& mesh, std::int32_t a, std::int32_t b, std::int32_t c);
void rotatePoint(ScenePoint& point, const MeshRotation& rotation);
