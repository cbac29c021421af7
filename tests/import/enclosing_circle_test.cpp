// The circle the turning axis goes through, and the fixed shuffle it takes
// its points in: the same order on every target, so the same fit and file.
#include "import/enclosing_circle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace import_test {
namespace {

std::vector<kwo_import::PlanePoint> numbered(int count) {
    std::vector<kwo_import::PlanePoint> points;
    for (int i = 0; i < count; ++i) {
        points.push_back({static_cast<double>(i), 0.0});
    }
    return points;
}

std::vector<int> numbersOf(const std::vector<kwo_import::PlanePoint>& points) {
    std::vector<int> numbers;
    for (const kwo_import::PlanePoint& p : points) {
        numbers.push_back(static_cast<int>(p.x));
    }
    return numbers;
}

TEST(EnclosingCircle, IsTheSmallestAroundThePoints) {
    std::mt19937 pick(7);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    for (int round = 0; round < 20; ++round) {
        std::vector<kwo_import::PlanePoint> points(2 + round);
        for (auto& p : points) {
            p = {coordinate(pick), coordinate(pick) * 0.3};
        }
        const kwo_import::Circle c = kwo_import::smallestEnclosingCircle(points);
        for (const auto& p : points) {
            EXPECT_LE(std::hypot(p.x - c.x, p.y - c.y), c.radius * (1 + 1e-9) + 1e-12);
        }
        // No circle through two or three of the points that holds them all is smaller.
        auto holdsAll = [&](double x, double y, double r) {
            return std::all_of(points.begin(), points.end(), [&](const auto& p) {
                return std::hypot(p.x - x, p.y - y) <= r * (1 + 1e-9) + 1e-12;
            });
        };
        for (std::size_t i = 0; i < points.size(); ++i) {
            for (std::size_t j = i + 1; j < points.size(); ++j) {
                const double x = (points[i].x + points[j].x) / 2;
                const double y = (points[i].y + points[j].y) / 2;
                const double r = std::hypot(points[i].x - x, points[i].y - y);
                if (holdsAll(x, y, r)) {
                    EXPECT_LE(c.radius, r * (1 + 1e-9));
                }
            }
        }
    }
    const kwo_import::Circle line = kwo_import::smallestEnclosingCircle({{0, 0}, {1, 0}, {3, 0}});
    EXPECT_DOUBLE_EQ(line.x, 1.5);
    EXPECT_DOUBLE_EQ(line.radius, 1.5);
}

TEST(EnclosingCircle, IsTheKnownCircleOfShapesManyPointsTouch) {
    // Each shape with many points inside it, and on a ring many points that
    // all but touch the circle, so that a wrong step leaves some outside or
    // settles on a larger circle.
    std::mt19937 pick(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    struct Shape {
        const char* name;
        std::vector<kwo_import::PlanePoint> points;
        kwo_import::Circle expected;
    };
    std::vector<Shape> shapes;
    Shape ring{"ring of 60 000 about (5, -3)", {}, {5, -3, 2}};
    Shape square{"grid of a square", {}, {50, 50, 50 * std::sqrt(2.0)}};
    Shape right{"right triangle and inside", {{0, 0}, {4, 0}, {0, 3}}, {2, 1.5, 2.5}};
    Shape equilateral{"equilateral triangle and inside",
                      {{0, 0}, {2, 0}, {1, std::sqrt(3.0)}},
                      {1, 1 / std::sqrt(3.0), 2 / std::sqrt(3.0)}};
    for (int i = 0; i < 60000; ++i) {
        const double a = 2 * std::numbers::pi * i / 60000;
        const double r = i % 3 == 0 ? 2.0 : 2.0 * std::abs(unit(pick));
        ring.points.push_back({5 + r * std::cos(a), -3 + r * std::sin(a)});
        square.points.push_back({static_cast<double>(i % 101), std::floor(i / 600.0)});
        const double u = std::abs(unit(pick));
        const double v = std::abs(unit(pick)) * (1 - u);
        right.points.push_back({4 * u, 3 * v});
        equilateral.points.push_back({2 * u + v, std::sqrt(3.0) * v});
    }
    square.points.push_back({100, 100});
    shapes = {ring,
              square,
              right,
              equilateral,
              {"points on a line", {{0, 0}, {1, 0}, {3, 0}, {2, 0}, {-1, 0}}, {1, 0, 2}},
              {"one point, repeated", {{7, 8}, {7, 8}, {7, 8}}, {7, 8, 0}},
              {"two points", {{1, 1}, {3, 1}}, {2, 1, 1}},
              {"none", {}, {0, 0, 0}}};
    for (const Shape& shape : shapes) {
        const kwo_import::Circle c = kwo_import::smallestEnclosingCircle(shape.points);
        const double tolerance = 1e-9 * (1 + shape.expected.radius);
        EXPECT_NEAR(c.x, shape.expected.x, tolerance) << shape.name;
        EXPECT_NEAR(c.y, shape.expected.y, tolerance) << shape.name;
        EXPECT_NEAR(c.radius, shape.expected.radius, tolerance) << shape.name;
        const std::size_t outside = static_cast<std::size_t>(
            std::count_if(shape.points.begin(), shape.points.end(), [&](const auto& p) {
                return std::hypot(p.x - c.x, p.y - c.y) > c.radius * (1 + 1e-9) + 1e-12;
            }));
        EXPECT_EQ(outside, 0u) << shape.name;
    }
}

TEST(FixedShuffle, DrawsEveryValueBelowTheBoundAsOften) {
    std::mt19937 bits(7);
    std::vector<int> seen(6);
    for (int i = 0; i < 60000; ++i) {
        const std::uint32_t draw = kwo_import::drawBelow(bits, 6);
        ASSERT_LT(draw, 6u);
        ++seen[draw];
    }
    for (const int n : seen) {
        EXPECT_NEAR(n, 10000, 400);
    }
    // A bound just over half the range throws back almost half the draws.
    EXPECT_LT(kwo_import::drawBelow(bits, (1u << 31) + 1), (1u << 31) + 1);
}

// The order is mt19937's outputs through this shuffle, on every target: the
// same seed gives the same permutation, and another seed another one.
TEST(FixedShuffle, IsAPermutationFixedByItsSeed) {
    std::vector<kwo_import::PlanePoint> a = numbered(1000);
    std::vector<kwo_import::PlanePoint> b = a;
    std::vector<kwo_import::PlanePoint> c = a;
    kwo_import::fixedShuffle(a, 12345);
    kwo_import::fixedShuffle(b, 12345);
    kwo_import::fixedShuffle(c, 54321);
    EXPECT_EQ(numbersOf(a), numbersOf(b));
    EXPECT_NE(numbersOf(a), numbersOf(c));
    std::vector<int> sorted = numbersOf(a);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);
    }
}

// The row the circle's seed makes of 0..9, worked out apart from this code
// (mt19937 as its paper defines it, the draws thrown back as above): the
// same in the Linux, Windows and WebAssembly builds.
TEST(FixedShuffle, PutsZeroToNineInTheOrderWrittenOut) {
    std::vector<kwo_import::PlanePoint> points = numbered(10);
    kwo_import::fixedShuffle(points, kwo_import::kShuffleSeed);
    EXPECT_EQ(numbersOf(points), (std::vector<int>{7, 1, 8, 4, 2, 9, 3, 5, 6, 0}));
}

} // namespace
} // namespace import_test
