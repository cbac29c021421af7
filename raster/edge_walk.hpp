// The edge walk behind both triangle fills: the three edges of a triangle
// sorted by row are followed in 16.16 fixed point, one store per screen row,
// the column and optionally the intensity carried together.
#pragma once

#include <cstdint>

struct SpanVertex {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t intensity = 0;
};

// top.y <= middle.y <= bottom.y.
struct RowSortedTriangle {
    SpanVertex top;
    SpanVertex middle;
    SpanVertex bottom;
};

// Per-row arrays of at least maxY + 1 entries. The short edges (top to middle,
// middle to bottom) go to the shortEdge arrays, the long edge (top to bottom)
// to the longEdge ones. Without intensity arrays no intensity is walked.
struct EdgeWalkTargets {
    std::int32_t* shortEdgeX = nullptr;
    std::int32_t* longEdgeX = nullptr;
    std::int32_t* shortEdgeI = nullptr;
    std::int32_t* longEdgeI = nullptr;

    bool carriesIntensity() const { return shortEdgeI != nullptr; }
};

// Which of the two sets of arrays ends up holding the spans' left ends.
enum class LeftEnds { shortEdges, longEdge };

// Stores every row from top.y to bottom.y that lies in 0..maxY and leaves the
// other rows as they were; rows above the screen cost no loop iterations.
// Returns the side the short edges came out on, decided by where the middle
// vertex lies against the long edge.
LeftEnds walkEdges(const RowSortedTriangle& triangle, std::int32_t maxY,
                   const EdgeWalkTargets& targets);
