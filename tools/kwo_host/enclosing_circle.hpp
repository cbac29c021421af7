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

// Welzl's algorithm in its iterative form: expected linear time once the
// points are shuffled, which it does to its own copy.
Circle smallestEnclosingCircle(std::vector<PlanePoint> points);

} // namespace kwo_import
