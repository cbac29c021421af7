// The smallest circle around a set of points in the plane.
#pragma once

#include <cstdint>
#include <random>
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

// The shuffle, the same on every target (and so the circle, the fit and the
// file): mt19937's outputs are the same in every C++ library, but
// std::shuffle and the standard distributions turn them into positions each
// in its own way.

// Uniform in [0, bound), bound > 0: the draws below 2^32 mod bound are
// thrown back, so that every remainder is as likely.
std::uint32_t drawBelow(std::mt19937& bits, std::uint32_t bound);

// The circle's seed.
inline constexpr std::uint32_t kShuffleSeed = 12345;

// Fisher-Yates from the last point down. Fewer than 2^32 points.
void fixedShuffle(std::vector<PlanePoint>& points, std::uint32_t seed);

} // namespace kwo_import
