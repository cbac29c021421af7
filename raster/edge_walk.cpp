#include "raster/edge_walk.hpp"

#include "raster/fixed16.hpp"

#include <algorithm>
#include <cstddef>

namespace {
// Where one edge crosses the current row, and how far that moves per row.
class EdgeCursor {
  public:
    EdgeCursor(const SpanVertex& start, const SpanVertex& end, bool carriesIntensity)
        : column_(Fixed16_16::fromInt(start.x)) {
        const std::int64_t rows = std::int64_t{end.y} - start.y;
        columnStep_ = fixedSlope(std::int64_t{end.x} - start.x, rows);
        if (carriesIntensity) {
            intensity_ = Fixed16_16::fromInt(start.intensity);
            intensityStep_ = fixedSlope(std::int64_t{end.intensity} - start.intensity, rows);
        }
    }

    void stepRow() {
        column_ += columnStep_;
        intensity_ += intensityStep_;
    }

    void skipRows(std::int64_t rows) {
        column_.advance(columnStep_, rows);
        intensity_.advance(intensityStep_, rows);
    }

    std::int32_t column() const { return column_.integerPart(); }
    std::int32_t intensity() const { return intensity_.integerPart(); }

  private:
    Fixed16_16 column_;
    Fixed16_16 columnStep_;
    Fixed16_16 intensity_;
    Fixed16_16 intensityStep_;
};

struct EdgePair {
    EdgeCursor& shortEdge;
    EdgeCursor& longEdge;

    void stepRow() {
        shortEdge.stepRow();
        longEdge.stepRow();
    }

    void skipRows(std::int64_t rows) {
        shortEdge.skipRows(rows);
        longEdge.skipRows(rows);
    }
};

void storeRow(const EdgeWalkTargets& targets, std::int64_t y, const EdgePair& edges) {
    const auto row = static_cast<std::size_t>(y);
    targets.shortEdgeX[row] = edges.shortEdge.column();
    targets.longEdgeX[row] = edges.longEdge.column();
    if (targets.carriesIntensity()) {
        targets.shortEdgeI[row] = edges.shortEdge.intensity();
        targets.longEdgeI[row] = edges.longEdge.intensity();
    }
}

// Rows firstRow up to, not including, endRow: the cursors stand at firstRow on
// entry and at endRow on return. Rows off the screen are jumped in one
// multiplication on each side of the visible part. No jump reaches further
// than the half's own rows, so a cursor never gets more than one row past the
// end of its edge and its position stays within twice the edge's width.
void walkHalf(EdgePair edges, std::int64_t firstRow, std::int64_t endRow, std::int32_t maxY,
              const EdgeWalkTargets& targets) {
    const std::int64_t visibleFirst = std::max<std::int64_t>(firstRow, 0);
    const std::int64_t visibleEnd = std::min<std::int64_t>(endRow, std::int64_t{maxY} + 1);
    if (visibleFirst >= visibleEnd) {
        edges.skipRows(endRow - firstRow);
        return;
    }
    edges.skipRows(visibleFirst - firstRow);
    for (std::int64_t y = visibleFirst; y < visibleEnd; ++y) {
        storeRow(targets, y, edges);
        edges.stepRow();
    }
    edges.skipRows(endRow - visibleEnd);
}
} // namespace

LeftEnds walkEdges(const RowSortedTriangle& triangle, std::int32_t maxY,
                   const EdgeWalkTargets& targets) {
    const bool carriesIntensity = targets.carriesIntensity();
    const SpanVertex& top = triangle.top;
    const SpanVertex& middle = triangle.middle;
    const SpanVertex& bottom = triangle.bottom;

    EdgeCursor longEdge(top, bottom, carriesIntensity);
    EdgeCursor upperEdge(top, middle, carriesIntensity);
    walkHalf({upperEdge, longEdge}, top.y, middle.y, maxY, targets);

    // The long edge now stands on the middle row, the row where the short edges meet.
    const std::int32_t longColumnAtMiddle = longEdge.column();

    EdgeCursor lowerEdge(middle, bottom, carriesIntensity);
    walkHalf({lowerEdge, longEdge}, middle.y, std::int64_t{bottom.y} + 1, maxY, targets);

    return middle.x <= longColumnAtMiddle ? LeftEnds::shortEdges : LeftEnds::longEdge;
}
