#include "enclosing_circle.hpp"

#include "parallel_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>
#include <thread>

namespace kwo_import {

namespace {

// Rounding leaves points a hair outside the circle through them.
constexpr double kSlack = 1e-12;

double distance(double x0, double y0, double x1, double y1) {
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

bool inside(const Circle& c, const PlanePoint& p) {
    return distance(p.x, p.y, c.x, c.y) <= c.radius * (1.0 + kSlack) + kSlack;
}

Circle throughTwo(const PlanePoint& a, const PlanePoint& b) {
    const double x = (a.x + b.x) / 2.0;
    const double y = (a.y + b.y) / 2.0;
    return {x, y, distance(a.x, a.y, x, y)};
}

Circle throughThree(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
    const double bx = b.x - a.x;
    const double by = b.y - a.y;
    const double cx = c.x - a.x;
    const double cy = c.y - a.y;
    const double d = 2.0 * (bx * cy - by * cx);
    if (d == 0.0) {
        // In a line: the circle over the two farthest apart.
        const Circle ab = throughTwo(a, b);
        const Circle ac = throughTwo(a, c);
        const Circle bc = throughTwo(b, c);
        return std::max({ab, ac, bc},
                        [](const Circle& p, const Circle& q) { return p.radius < q.radius; });
    }
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d;
    const double uy = (bx * c2 - cx * b2) / d;
    return {a.x + ux, a.y + uy, distance(0, 0, ux, uy)};
}

template <class Points>
Circle welzl(const Points& points) {
    if (points.empty()) {
        return {};
    }
    Circle c{points[0].x, points[0].y, 0.0};
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (inside(c, points[i])) {
            continue;
        }
        c = {points[i].x, points[i].y, 0.0};
        for (std::size_t j = 0; j < i; ++j) {
            if (inside(c, points[j])) {
                continue;
            }
            c = throughTwo(points[i], points[j]);
            for (std::size_t k = 0; k < j; ++k) {
                if (!inside(c, points[k])) {
                    c = throughThree(points[i], points[j], points[k]);
                }
            }
        }
    }
    return c;
}

// Directions the extreme points are taken in: a polygon of that many sides
// holds all but a sliver near the circle of a round model.
constexpr int kDirections = 32;
constexpr std::size_t kBlock = 1 << 14;
// How far inside the polygon a point must be, as a share of the points'
// extent: far beyond any rounding.
constexpr double kClearance = 1e-6;

// The farthest point in each direction, found by blocks on several threads.
std::vector<PlanePoint> extremePoints(const std::vector<PlanePoint>& points) {
    double ux[kDirections];
    double uy[kDirections];
    for (int d = 0; d < kDirections; ++d) {
        ux[d] = std::cos(2.0 * std::numbers::pi * d / kDirections);
        uy[d] = std::sin(2.0 * std::numbers::pi * d / kDirections);
    }
    auto farther = [&](int d, const PlanePoint& p, const PlanePoint& q) {
        return p.x * ux[d] + p.y * uy[d] > q.x * ux[d] + q.y * uy[d];
    };
    const std::size_t blocks = blockCount(points.size(), kBlock);
    std::vector<PlanePoint> found(blocks * kDirections);
    forEachBlockOf(points.size(), kBlock, [&](std::size_t b, Block block) {
        PlanePoint best[kDirections];
        std::fill(std::begin(best), std::end(best), points[block.begin]);
        for (std::size_t i = block.begin; i < block.end; ++i) {
            for (int d = 0; d < kDirections; ++d) {
                if (farther(d, points[i], best[d])) {
                    best[d] = points[i];
                }
            }
        }
        std::copy(std::begin(best), std::end(best),
                  found.begin() + static_cast<std::ptrdiff_t>(b * kDirections));
    });
    std::vector<PlanePoint> extremes(found.begin(), found.begin() + kDirections);
    for (std::size_t b = 1; b < blocks; ++b) {
        for (int d = 0; d < kDirections; ++d) {
            if (farther(d, found[b * kDirections + d], extremes[d])) {
                extremes[d] = found[b * kDirections + d];
            }
        }
    }
    return extremes;
}

// An edge of the polygon of extreme points as the line n . p = offset, n
// pointing out of it.
struct Edge {
    double nx, ny, offset;
};

// The points inside the polygon of extreme points, clear of its edges: inside
// every circle around all the points, so none of them touches the smallest.
std::vector<std::uint8_t> surelyInside(const std::vector<PlanePoint>& points) {
    std::vector<std::uint8_t> inside(points.size(), 0);
    if (points.size() < 4 * kDirections) {
        return inside;
    }
    const std::vector<PlanePoint> extremes = extremePoints(points);
    std::vector<Edge> edges;
    double extent = 0.0;
    for (int d = 0; d < kDirections; ++d) {
        const PlanePoint& a = extremes[d];
        const PlanePoint& b = extremes[(d + 1) % kDirections];
        const double length = distance(a.x, a.y, b.x, b.y);
        extent = std::max({extent, std::abs(a.x), std::abs(a.y)});
        if (length > 0.0) {
            // The polygon turns anticlockwise: outward is to the right of a to b.
            const double nx = (b.y - a.y) / length;
            const double ny = (a.x - b.x) / length;
            edges.push_back({nx, ny, nx * a.x + ny * a.y});
        }
    }
    if (edges.size() < 3) {
        return inside;
    }
    const double clearance = kClearance * extent;
    forEachBlockOf(points.size(), kBlock, [&](std::size_t, Block block) {
        for (std::size_t i = block.begin; i < block.end; ++i) {
            const PlanePoint& p = points[i];
            inside[i] = std::all_of(edges.begin(), edges.end(),
                                    [&](const Edge& e) {
                                        return e.offset - (e.nx * p.x + e.ny * p.y) > clearance;
                                    })
                            ? 1
                            : 0;
        }
    });
    return inside;
}

// The points not surely inside, in the shuffled order; gathered by blocks
// of the order on several threads.
std::vector<PlanePoint> keptInOrder(const std::vector<PlanePoint>& points,
                                    const std::vector<std::uint32_t>& order,
                                    const std::vector<std::uint8_t>& inside) {
    const std::size_t blocks = blockCount(order.size(), kBlock);
    std::vector<std::size_t> starts(blocks + 1, 0);
    forEachBlockOf(order.size(), kBlock, [&](std::size_t b, Block block) {
        std::size_t kept = 0;
        for (std::size_t k = block.begin; k < block.end; ++k) {
            kept += inside[order[k]] == 0 ? 1 : 0;
        }
        starts[b + 1] = kept;
    });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<PlanePoint> kept(starts.back());
    forEachBlockOf(order.size(), kBlock, [&](std::size_t b, Block block) {
        PlanePoint* out = kept.data() + starts[b];
        for (std::size_t k = block.begin; k < block.end; ++k) {
            if (inside[order[k]] == 0) {
                *out++ = points[order[k]];
            }
        }
    });
    return kept;
}

} // namespace

std::vector<std::uint32_t> shuffledOrder(std::size_t count) {
    // The same swaps whatever is shuffled: the points' order from before.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    return order;
}

Circle smallestEnclosingCircle(const std::vector<PlanePoint>& points) {
    // The shuffle, one draw after another, on a thread of its own meanwhile.
    std::vector<std::uint32_t> order;
    std::thread shuffling([&] { order = shuffledOrder(points.size()); });
    std::vector<std::uint8_t> inside;
    try {
        inside = surelyInside(points);
    } catch (...) {
        shuffling.join();
        throw;
    }
    shuffling.join();
    return welzl(keptInOrder(points, order, inside));
}

Circle enclosingCircleInOrder(const std::vector<PlanePoint>& points) {
    return welzl(points);
}

} // namespace kwo_import
