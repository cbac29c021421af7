// The smallest circle around a set of points in the plane.
#pragma once

#include <vector>

namespace kwo_import {

struct Circle {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
};

struct PlanePoint {
    double x;
    double y;
};

// Welzl's algorithm in its iterative form, on the points shuffled in a fixed
// order: expected linear time, and the same circle on every run.
Circle smallestEnclosingCircle(std::vector<PlanePoint> points);

} // namespace kwo_import
