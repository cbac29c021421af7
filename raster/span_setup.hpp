// Span set-up of the filled shade modes: for every screen row a triangle
// covers, its left and right ends (and, when smooth, the intensity there) go
// into the target's span arrays. No pixel is written: this renderer has no
// stage that paints the spans.
#pragma once

#include "raster/edge_walk.hpp"

struct RenderTarget;

// The three corners' screen positions; their intensities are not walked.
void prepareFlatSpans(RenderTarget& target, const SpanVertex& a, const SpanVertex& b,
                      const SpanVertex& c);
// The same spans, with each corner's intensity walked along the edges too.
void prepareSmoothSpans(RenderTarget& target, const SpanVertex& a, const SpanVertex& b,
                        const SpanVertex& c);
