// Diffuse lighting of the filled shade modes: the sum of the positive cosines
// toward every light plus an ambient 0.2, capped at 1, as an intensity 51..255.
#pragma once

struct Face;

void lightFlat(Face& face);
void lightSmooth(Face& face);
