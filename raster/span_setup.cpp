#include "raster/span_setup.hpp"

#include "raster/render_target.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {
// Only a triangle wholly beyond one side is dropped; one that passes a corner
// off the screen goes on and is left to the row and column limits.
bool liesBeyondOneSide(const SpanVertex& a, const SpanVertex& b, const SpanVertex& c,
                       const RenderTarget& target) {
    const auto [lowestX, highestX] = std::minmax({a.x, b.x, c.x});
    const auto [lowestY, highestY] = std::minmax({a.y, b.y, c.y});
    return lowestX > target.maxX || lowestY > target.maxY || highestX < 0 || highestY < 0;
}

// Three strict compare-exchanges: vertices on the same row keep their order,
// which decides which of them starts the long edge.
RowSortedTriangle sortByRow(SpanVertex first, SpanVertex second, SpanVertex third) {
    if (first.y > second.y) {
        std::swap(first, second);
    }
    if (first.y > third.y) {
        std::swap(first, third);
    }
    if (second.y > third.y) {
        std::swap(second, third);
    }
    return {first, second, third};
}

// Each end is held to the screen on its own side only, so a span wholly off
// one side keeps a left end past its right end.
void clampSpanEnds(RenderTarget& target, std::int32_t topY, std::int32_t bottomY, LeftEnds side) {
    SpanBuffers& spans = target.spans;
    std::int32_t* left = side == LeftEnds::shortEdges ? spans.leftX.data() : spans.rightX.data();
    std::int32_t* right = side == LeftEnds::shortEdges ? spans.rightX.data() : spans.leftX.data();
    const std::int64_t first = std::max<std::int64_t>(topY, 0);
    const std::int64_t last = std::min<std::int64_t>(bottomY, target.maxY);
    for (std::int64_t y = first; y <= last; ++y) {
        const auto row = static_cast<std::size_t>(y);
        right[row] = std::min(right[row], target.maxX);
        left[row] = std::max(left[row], 0);
    }
}

void prepareSpans(RenderTarget& target, const SpanVertex& a, const SpanVertex& b,
                  const SpanVertex& c, bool carriesIntensity) {
    if (liesBeyondOneSide(a, b, c, target)) {
        return;
    }
    const RowSortedTriangle triangle = sortByRow(a, b, c);
    SpanBuffers& spans = target.spans;
    EdgeWalkTargets targets{spans.leftX.data(), spans.rightX.data()};
    if (carriesIntensity) {
        targets.shortEdgeI = spans.leftI.data();
        targets.longEdgeI = spans.rightI.data();
    }
    const LeftEnds side = walkEdges(triangle, target.maxY, targets);
    clampSpanEnds(target, triangle.top.y, triangle.bottom.y, side);
}
} // namespace

void prepareFlatSpans(RenderTarget& target, const SpanVertex& a, const SpanVertex& b,
                      const SpanVertex& c) {
    prepareSpans(target, a, b, c, false);
}

void prepareSmoothSpans(RenderTarget& target, const SpanVertex& a, const SpanVertex& b,
                        const SpanVertex& c) {
    prepareSpans(target, a, b, c, true);
}
