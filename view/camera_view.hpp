// The camera basis, the move into camera space and the projection onto the
// framebuffer, with the small vector operations they share with drawing.
#pragma once

#include "scene/vec3.hpp"

struct Camera;
struct Mesh;
struct Scene;
struct ScenePoint;

// Screen distance of a point one unit to the side at depth 1.
inline constexpr double kProjectionScale = 256.0;

// p.world - q.world, each difference rounded to float.
Vec3 worldDiff(const ScenePoint& p, const ScenePoint& q);
// z, y, x products summed in that order, unrounded.
double dot(const Vec3& a, const Vec3& b);
// p's scene's work point gets world = worldDiff(p, q).
void setWorkDiff(const ScenePoint& p, const ScenePoint& q);
double dotWorld(const ScenePoint& p, const ScenePoint& q);
// Scales world and local to unit length, each by its own length.
void normalize(ScenePoint& point);

void computeBasis(Camera& camera);
void toView(ScenePoint& point);
// Only points strictly in front of the eye get a new screen position.
void project(ScenePoint& point);
void projectMesh(Mesh& mesh);
void projectScene(Scene& scene);
