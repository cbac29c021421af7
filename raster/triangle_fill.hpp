// Span set-up of the filled shade modes: for every screen row a triangle
// covers, its left and right ends (and, when smooth, the intensity there)
// go into the scene's span arrays. No pixels are written.
#pragma once

#include <cstdint>

struct Face;

void fillFlatFace(const Face& face, std::int32_t intensity);
void fillSmoothFace(const Face& face);
