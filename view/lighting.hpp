// Diffuse lighting of the filled shade modes: the sum of the positive cosines
// toward every light plus an ambient 0.2, capped at 1, as an intensity 51..255.
// The fills it hands its faces to prepare spans and write no pixels.
#pragma once

#include "scene/vec3.hpp"

#include <cstdint>

struct Mesh;
struct RenderTarget;
struct Scene;

// Flat: one intensity for the face, the light directions taken at corner a.
void lightFlat(const Mesh& mesh, std::int32_t face, const Scene& scene, RenderTarget& target);
// Smooth: an intensity for each corner, written to the mesh's vertices, from
// the vertex's own normal (the face's in mode 6).
void lightSmooth(Mesh& mesh, std::int32_t face, const Scene& scene, RenderTarget& target);

// The shared steps of both: the cosines summed at a vertex with the given
// normal, and the intensity that a sum gives.
float lightSum(const Scene& scene, const Vec3& vertex, const Vec3& normal);
std::int32_t intensityFromSum(float sum);
