// Drawing from far to near: meshes by centroid depth, faces by mean depth,
// back faces and faces reaching behind the eye dropped, the rest dispatched
// by their shade mode.
#pragma once

#include <cstdint>

struct Face;
struct Mesh;
struct Scene;
struct ScenePoint;

void drawScene(Scene& scene);
void drawMesh(Mesh& mesh);
void drawFace(Face& face);
// drawFace for a face that has passed the visibility test.
void drawVisibleFace(Face& face);
double meanDepth(const Face& face);
// Negative places p first: the farther one comes first.
std::int32_t compareMeshDepth(const Mesh& p, const Mesh& q);
std::int32_t compareFaceDepth(const Face& p, const Face& q);
void drawVertices(Mesh& mesh, std::int32_t value);
void drawVertex(ScenePoint& point, std::int32_t value);
