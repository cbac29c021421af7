// Whole-degree turns of a mesh, applied in place to its vertices, its face
// and vertex normals and its centroid, so that turns add up from call to call.
#pragma once

#include <cstdint>

struct Mesh;
struct MeshRotation;
struct ScenePoint;

// a about X, b about the vertical Y axis, c about Z, in whole degrees; each
// reduced by the remainder that keeps its sign.
void rotateMesh(Mesh& mesh, std::int32_t a, std::int32_t b, std::int32_t c);
void rotatePoint(ScenePoint& point, const MeshRotation& rotation);
