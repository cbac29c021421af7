#include "raster/triangle_fill.hpp"

#include "raster/edge_walk.hpp"
#include "scene/face.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {
SpanVertex spanVertex(const ScenePoint& p) {
    return {p.screenX, p.screenY, p.intensity};
}

// Only a triangle wholly beyond one side is dropped; one that passes a corner
// off the screen goes on and is left to the row and column limits.
bool liesBeyondOneSide(const SpanVertex& a, const SpanVertex& b, const SpanVertex& c,
                       const Scene& scene) {
    const auto [lowestX, highestX] = std::minmax({a.x, b.x, c.x});
    const auto [lowestY, highestY] = std::minmax({a.y, b.y, c.y});
    return lowestX > scene.maxX || lowestY > scene.maxY || highestX < 0 || highestY < 0;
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
void clampSpanEnds(Scene& scene, std::int32_t topY, std::int32_t bottomY, LeftEnds side) {
    std::int32_t* left = side == LeftEnds::shortEdges ? scene.leftX : scene.rightX;
    std::int32_t* right = side == LeftEnds::shortEdges ? scene.rightX : scene.leftX;
    const std::int64_t first = std::max<std::int64_t>(topY, 0);
    const std::int64_t last = std::min<std::int64_t>(bottomY, scene.maxY);
    for (std::int64_t y = first; y <= last; ++y) {
        const auto row = static_cast<std::size_t>(y);
        right[row] = std::min(right[row], scene.maxX);
        left[row] = std::max(left[row], 0);
    }
}

// The span set-up both fills share. The painting stage that would consume the
// spans is not part of this renderer, so no pixel is written here.
void prepareSpans(const Face& face, bool carriesIntensity) {
    Scene& scene = *face.scene;
    const SpanVertex a = spanVertex(*face.a);
    const SpanVertex b = spanVertex(*face.b);
    const SpanVertex c = spanVertex(*face.c);
    if (liesBeyondOneSide(a, b, c, scene)) {
        return;
    }
    const RowSortedTriangle triangle = sortByRow(a, b, c);
    EdgeWalkTargets targets{scene.leftX, scene.rightX};
    if (carriesIntensity) {
        targets.shortEdgeI = scene.leftI;
        targets.longEdgeI = scene.rightI;
    }
    const LeftEnds side = walkEdges(triangle, scene.maxY, targets);
    clampSpanEnds(scene, triangle.top.y, triangle.bottom.y, side);
}
} // namespace

// The face's one intensity would only matter to the painting stage.
void fillFlatFace(const Face& face, std::int32_t /*intensity*/) {
    prepareSpans(face, false);
}

void fillSmoothFace(const Face& face) {
    prepareSpans(face, true);
}
