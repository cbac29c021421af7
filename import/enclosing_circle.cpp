/*
 * Grows a circle point by point: a point already inside costs one test, while one outside forces a
 * rebuild over the earlier points with it on the rim, then with a second and a third rim point.
 * Shuffling a private copy first keeps an unlucky input order from forcing rebuilds at nearly
 * every point. The inside test has slack so that rounding does not set off needless rebuilds.
 */
#include "enclosing_circle.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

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
    // Twice the cross product of the sides from a, zero also when two points coincide. For (0,0),
    // (4,0) and (0,2) it is 16, and the center comes out at (2,1).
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

} // namespace

std::uint32_t drawBelow(std::mt19937& bits, std::uint32_t bound) {
    // Unsigned wrap makes 0u - bound equal 2^32 - bound, which leaves the same remainder; for
    // bound 3 that is 1, so only a draw of 0 is repeated.
    const std::uint32_t thrownBack = (0u - bound) % bound; // 2^32 mod bound
    for (;;) {
        const auto draw = static_cast<std::uint32_t>(bits());
        if (draw >= thrownBack) {
            return draw % bound;
        }
    }
}

void fixedShuffle(std::vector<PlanePoint>& points, std::uint32_t seed) {
    std::mt19937 bits(seed);
    for (std::size_t i = points.size(); i > 1; --i) {
        std::swap(points[i - 1], points[drawBelow(bits, static_cast<std::uint32_t>(i))]);
    }
}

Circle smallestEnclosingCircle(std::vector<PlanePoint> points) {
    // A fixed seed: the fit, and so the file, come out the same every time.
    fixedShuffle(points, kShuffleSeed);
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
            // Points between j and i need no test here: they get theirs as j advances.
            for (std::size_t k = 0; k < j; ++k) {
                if (!inside(c, points[k])) {
                    c = throughThree(points[i], points[j], points[k]);
                }
            }
        }
    }
    return c;
}

} // namespace kwo_import
