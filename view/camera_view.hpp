// The camera basis, the move into camera space and the projection onto the
// framebuffer, with the small vector operations they share with drawing.
#pragma once

struct Camera;
struct Mesh;
struct Scene;
struct ScenePoint;

// Screen distance of a point one unit to the side at depth 1.
inline constexpr double kProjectionScale = 256.0;

// p's scene's work point gets world = p.world - q.world.
void setWorkDiff(const ScenePoint& p, const ScenePoint& q);
// z, y, x products summed in that order, unrounded.
double dotWorld(const ScenePoint& p, const ScenePoint& q);
// Scales world and local to unit length, each by its own length.
void normalize(ScenePoint& point);

void computeBasis(Camera& camera);
void toView(ScenePoint& point);
// Only points strictly in front of the eye get a new screen position.
void project(ScenePoint& point);
void projectMesh(Mesh& mesh);
void projectScene(Scene& scene);
