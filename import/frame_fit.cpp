#include "frame_fit.hpp"

#include "enclosing_circle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kwo_import {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// step(p) for every vertex p of the model, mesh after mesh, checking in
// after each.
template <class Step>
void forEachVertex(const ImportedModel& model, ImportProgress& progress, Step step) {
    for (const ImportedMesh& mesh : model.meshes) {
        for (std::size_t i = 0; i < mesh.positions.size(); i += 3) {
            step(mesh.positions.data() + i);
        }
        progress.checkIn();
    }
}

void centerOn(const ImportedModel& model, Fit& fit, ImportProgress& progress) {
    std::vector<PlanePoint> plan;
    plan.reserve(static_cast<std::size_t>(model.vertexCount()));
    double low = kInfinity;
    double high = -kInfinity;
    forEachVertex(model, progress, [&](const float* p) {
        plan.push_back({p[0], p[1]});
        low = std::min(low, double{p[2]});
        high = std::max(high, double{p[2]});
    });
    const Circle around = smallestEnclosingCircle(std::move(plan));
    progress.checkIn();
    fit.center[0] = around.x;
    fit.center[1] = around.y;
    fit.center[2] = low + (high - low) / 2.0;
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
Fit fitFor(const ImportedModel& model, const FitFrame& frame, ImportProgress& progress) {
    Fit fit;
    centerOn(model, fit, progress);
    const double d = frame.eyeDistance;
    const double f = frame.projection;
    const double w = halfWidth(frame);
    const double h = halfHeight(frame);
    // The largest distance from the axis and the smallest scale.
    double radius = 0.0;
    double scale = kInfinity;
    forEachVertex(model, progress, [&](const float* p) {
        const double dx = p[0] - fit.center[0];
        const double dy = p[1] - fit.center[1];
        const double distance = std::sqrt(dx * dx + dy * dy);
        const double height = std::abs(p[2] - fit.center[2]);
        radius = std::max(radius, distance);
        const double pixels = f * height + h * distance;
        if (pixels > 0.0) {
            scale = std::min(scale, h * d / pixels);
        }
    });
    if (radius > 0.0) {
        scale = std::min(scale, d * w / (radius * std::sqrt(f * f + w * w)));
    }
    if (!std::isfinite(scale)) {
        throw ImportFailure("the model has no extent: all its vertices lie on one point");
    }
    fit.scale = scale;
    return fit;
}

Fit fitFor(const ImportedModel& model, const FitFrame& frame) {
    ImportProgress quiet;
    return fitFor(model, frame, quiet);
}

void applyFit(ImportedModel& model, const Fit& fit) {
    for (ImportedMesh& mesh : model.meshes) {
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
            const double moved = (double{mesh.positions[i]} - fit.center[i % 3]) * fit.scale;
            mesh.positions[i] = static_cast<float>(moved);
        }
    }
}

} // namespace kwo_import
