// The smallest circle around a set of points in the plane.
#pragma once

#include <cstdint>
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
// points are shuffled. Points well inside a polygon of extreme points cannot
// touch the smallest circle and are left out first; the ones kept go in their
// shuffled order. The circle is then the same one enclosingCircleInOrder finds
// for all of them shuffled, though reached by other steps, which could round
// its last bits apart (on no model or shape tried so far).
Circle smallestEnclosingCircle(const std::vector<PlanePoint>& points);

// Welzl's algorithm on the points in the order given.
Circle enclosingCircleInOrder(const std::vector<PlanePoint>& points);

// The order smallestEnclosingCircle takes `count` points in.
std::vector<std::uint32_t> shuffledOrder(std::size_t count);

} // namespace kwo_import
