// Diffuse lighting of the filled shade modes: the sum of the positive cosines
// toward every light plus an ambient 0.2, capped at 1, as an intensity 51..255.
#pragma once

#include <cstdint>

struct Face;
struct ScenePoint;

void lightFlat(Face& face);
void lightSmooth(Face& face);

// The shared steps of both: the cosines summed at a vertex with the given
// normal point, and the intensity that a sum gives.
float lightSum(const ScenePoint& vertex, const ScenePoint& normal);
std::int32_t intensityFromSum(float sum);
