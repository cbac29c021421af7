#include "frame_fit.hpp"

#include "enclosing_circle.hpp"
#include "parallel_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace kwo_import {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

constexpr std::size_t kBlock = 1 << 14;

// A block of one mesh's vertices; `first` counts over the whole model.
struct VertexBlock {
    const ImportedMesh* mesh;
    Block vertices;
    std::size_t first;
};

std::vector<VertexBlock> vertexBlocks(const ImportedModel& model) {
    std::vector<VertexBlock> blocks;
    std::size_t first = 0;
    for (const ImportedMesh& mesh : model.meshes) {
        for (std::size_t b = 0; b < blockCount(mesh.vertexCount(), kBlock); ++b) {
            const Block vertices = blockOf(b, mesh.vertexCount(), kBlock);
            blocks.push_back({&mesh, vertices, first + vertices.begin});
        }
        first += mesh.vertexCount();
    }
    return blocks;
}

// Folds the vertices of each block into one value on several threads, the
// blocks' values into one in their order; step(value, p) for a vertex p.
template <class T, class Step, class Join>
T foldVertices(const std::vector<VertexBlock>& blocks, T start, Step step, Join join) {
    std::vector<T> values(blocks.size(), start);
    forEachBlock(blocks.size(), [&](std::size_t b) {
        const VertexBlock& block = blocks[b];
        T value = start; // kept here, not in `values`, which other threads write
        for (std::size_t v = block.vertices.begin; v < block.vertices.end; ++v) {
            step(value, block.mesh->positions.data() + 3 * v);
        }
        values[b] = value;
    });
    return std::accumulate(values.begin(), values.end(), start, join);
}

struct Heights {
    double low = kInfinity;
    double high = -kInfinity;
};

void centerOn(const ImportedModel& model, const std::vector<VertexBlock>& blocks, Fit& fit) {
    std::vector<PlanePoint> plan(static_cast<std::size_t>(model.vertexCount()));
    forEachBlock(blocks.size(), [&](std::size_t b) {
        const VertexBlock& block = blocks[b];
        PlanePoint* out = plan.data() + block.first;
        for (std::size_t v = block.vertices.begin; v < block.vertices.end; ++v) {
            const float* p = block.mesh->positions.data() + 3 * v;
            *out++ = {p[0], p[1]};
        }
    });
    const Heights heights = foldVertices(
        blocks, Heights{},
        [](Heights& h, const float* p) {
            h.low = std::min(h.low, double{p[2]});
            h.high = std::max(h.high, double{p[2]});
        },
        [](Heights a, Heights b) {
            return Heights{std::min(a.low, b.low), std::max(a.high, b.high)};
        });
    const Circle around = smallestEnclosingCircle(std::move(plan));
    fit.center[0] = around.x;
    fit.center[1] = around.y;
    fit.center[2] = heights.low + (heights.high - heights.low) / 2.0;
}

// Half the frame's width and height, less the margin, in pixels from the middle.
double halfWidth(const FitFrame& frame) {
    return std::floor(frame.width / 2.0) - 1.0 - frame.marginPixels;
}
double halfHeight(const FitFrame& frame) {
    return std::floor(frame.height / 2.0) - 1.0 - frame.marginPixels;
}

} // namespace

// At scale s, a vertex at distance r from the axis and height y reaches,
// while it turns, 256 s r / sqrt(D^2 - s^2 r^2) pixels sideways (where its
// line of sight grazes its circle) and 256 s |y| / (D - s r) pixels up or down
// (when it is nearest the eye). Both bounds solve for s in closed form.
Fit fitFor(const ImportedModel& model, const FitFrame& frame) {
    Fit fit;
    const std::vector<VertexBlock> blocks = vertexBlocks(model);
    centerOn(model, blocks, fit);
    const double d = frame.eyeDistance;
    const double f = frame.projection;
    const double w = halfWidth(frame);
    const double h = halfHeight(frame);
    // The largest distance and the smallest scale: the same whichever order
    // the vertices go in.
    struct Reach {
        double radius = 0.0;
        double scale = kInfinity;
    };
    const Reach reach = foldVertices(
        blocks, Reach{},
        [&](Reach& r, const float* p) {
            const double dx = p[0] - fit.center[0];
            const double dy = p[1] - fit.center[1];
            const double distance = std::sqrt(dx * dx + dy * dy);
            const double height = std::abs(p[2] - fit.center[2]);
            r.radius = std::max(r.radius, distance);
            const double pixels = f * height + h * distance;
            if (pixels > 0.0) {
                r.scale = std::min(r.scale, h * d / pixels);
            }
        },
        [](Reach a, Reach b) {
            return Reach{std::max(a.radius, b.radius), std::min(a.scale, b.scale)};
        });
    const double radius = reach.radius;
    double scale = reach.scale;
    if (radius > 0.0) {
        scale = std::min(scale, d * w / (radius * std::sqrt(f * f + w * w)));
    }
    if (!std::isfinite(scale)) {
        throw ImportFailure("the model has no extent: all its vertices lie on one point");
    }
    fit.scale = scale;
    return fit;
}

void applyFit(ImportedModel& model, const Fit& fit) {
    for (ImportedMesh& mesh : model.meshes) {
        forEachBlockOf(mesh.positions.size(), 3 * kBlock, [&](std::size_t, Block block) {
            for (std::size_t i = block.begin; i < block.end; ++i) {
                const double moved = (double{mesh.positions[i]} - fit.center[i % 3]) * fit.scale;
                mesh.positions[i] = static_cast<float>(moved);
            }
        });
    }
}

} // namespace kwo_import
