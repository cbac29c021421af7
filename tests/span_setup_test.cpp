// Span set-up of the flat and smooth triangle fills: the ends stored per row,
// which arrays hold the left ends, clamping, rejection, rows left untouched,
// and vertices far off the screen.
#include "raster/render_target.hpp"
#include "raster/span_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace {
// The extreme coordinates a vertex can have; the distance between them, 4294967295, does not fit
// in an int32.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kRows = 12;
// Far from the positions and intensities the tables expect, which run from -10 to 255, so a row
// that a fill wrote cannot pass for one it left alone.
constexpr std::int32_t kUntouched = -777777;

using Rows = std::vector<std::int32_t>; // one entry per screen row

// Intensity defaults to 0 so that the flat cases can give x and y alone.
struct Vertex {
    std::int32_t x;
    std::int32_t y;
    std::int32_t intensity = 0;
};

enum class Fill { flat, smooth };

const char* fillName(Fill fill) {
    return fill == Fill::flat ? "flat" : "smooth";
}

// A 16 × 12 target whose span arrays start out holding kUntouched everywhere.
class SpanCanvas {
  public:
    SpanCanvas() {
        // The viewport is set first because the span arrays need their kRows entries before the
        // sentinel goes in. Whole arrays are compared later, so a wrong size would fail as well.
        setViewport(target, 16, kRows);
        SpanBuffers& s = target.spans;
        for (std::vector<std::int32_t>* span : {&s.leftX, &s.rightX, &s.leftI, &s.rightI}) {
            std::fill(span->begin(), span->end(), kUntouched);
        }
    }

    // A flat fill's corners all carry the face's one intensity.
    void fill(Fill kind, const Vertex& a, const Vertex& b, const Vertex& c,
              std::int32_t flatIntensity = 128) {
        // A flat fill ignores the intensities in the vertices and gives each corner flatIntensity;
        // a smooth fill ignores flatIntensity.
        if (kind == Fill::flat) {
            prepareFlatSpans(target, corner(a, flatIntensity), corner(b, flatIntensity),
                             corner(c, flatIntensity));
        } else {
            prepareSmoothSpans(target, corner(a, a.intensity), corner(b, b.intensity),
                               corner(c, c.intensity));
        }
    }

    Rows leftX() const { return target.spans.leftX; }
    Rows rightX() const { return target.spans.rightX; }
    Rows leftI() const { return target.spans.leftI; }
    Rows rightI() const { return target.spans.rightI; }

    RenderTarget target;

  private:
    static SpanVertex corner(const Vertex& v, std::int32_t intensity) {
        return {v.x, v.y, intensity};
    }
};

// kUntouched everywhere but rows firstRow onward, which hold `values`.
Rows spanRows(std::int32_t firstRow, const Rows& values) {
    // Copies the values over the sentinel from firstRow on, so firstRow plus the number of values
    // must not exceed kRows. For example, spanRows(8, {2, 4, 6, 5}) sets rows 8 to 11 and leaves
    // rows 0 to 7 untouched; an empty list leaves the whole array untouched.
    Rows rows(kRows, kUntouched);
    std::copy(values.begin(), values.end(), rows.begin() + firstRow);
    return rows;
}

const Rows kNothingStored(kRows, kUntouched);

Rows repeated(std::size_t count, std::int32_t value) {
    // Parentheses ask for count copies of value; braces would read the two as a list of elements.
    return Rows(count, value);
}

// Both ends are included, so ascending(-10, 0) has 11 values. If from is above to, the list is
// empty. The loop steps once past to, which must therefore stay below kMax.
Rows ascending(std::int32_t from, std::int32_t to) {
    Rows values;
    for (std::int32_t v = from; v <= to; ++v) {
        values.push_back(v);
    }
    return values;
}
} // namespace

TEST(FlatFill, StoresEachCoveredRowsEndsAndNothingElse) {
    // Where anything is stored, leftX holds the short edges through the middle vertex and rightX
    // the long edge from top to bottom vertex, whichever side they lie on. With the middle vertex
    // at (4, 4) and the long edge in column 0, leftX runs from 0 to 4 and back, and is the
    // right-hand end. The right-hand end is capped at column 15 and the left-hand end raised to 0,
    // but neither is limited the other way: a right-hand end of -5 stays -5.
    const struct {
        const char* name;
        Vertex a, b, c;
        std::int32_t firstRow;
        Rows leftX;
        Rows rightX;
    } cases[] = {
        {"wholly left of the screen", {-10, 0}, {-1, 5}, {-3, 9}, 0, {}, {}},
        {"middle right of the long edge",
         {0, 0},
         {4, 4},
         {0, 8},
         0,
         {0, 1, 2, 3, 4, 3, 2, 1, 0},
         repeated(9, 0)},
        {"middle left of the long edge",
         {8, 0},
         {4, 4},
         {8, 8},
         0,
         {8, 7, 6, 5, 4, 5, 6, 7, 8},
         repeated(9, 8)},
        {"ends clamped on their own side only",
         {-5, 0},
         {10, 5},
         {20, 9},
         0,
         {-5, -2, 1, 4, 7, 10, 12, 15, 15, 15},
         {0, 0, 0, 3, 6, 8, 11, 14, 17, 19}},
        {"all on one row", {3, 5}, {9, 5}, {1, 5}, 5, {9}, {3}},
        {"middle vertex on the long edge counts as left of it",
         {-10, 0},
         {-5, 5},
         {0, 10},
         0,
         repeated(11, 0),
         ascending(-10, 0)},
        {"walked from a row above the screen",
         {0, -5},
         {10, 5},
         {0, 5},
         0,
         {5, 6, 7, 8, 9, 10},
         repeated(6, 0)},
        {"flat top starts its lower half at the middle vertex",
         {2, 3},
         {10, 3},
         {6, 7},
         3,
         {10, 9, 8, 7, 6},
         {2, 3, 4, 5, 6}},
        {"flat bottom", {6, 2}, {2, 6}, {10, 6}, 2, {6, 5, 4, 3, 2}, {6, 7, 8, 9, 10}},
        {"off a corner without lying beyond one side",
         {-10, 5},
         {5, -10},
         {-10, -10},
         0,
         repeated(6, 0),
         {-5, -6, -7, -8, -9, -10}},
        {"runs past the last row", {2, 8}, {6, 10}, {2, 20}, 8, {2, 4, 6, 5}, repeated(4, 2)},
    };
    // In the clamping case the long edge goes from x = -5 to 20 over 9 rows. Its slope of 25/9 is
    // cut to a 16.16 value, so after 9 steps the sum is just under 20 and 19 is stored. The short
    // edge, with an exact slope of 2.5, does reach 20 there and is capped to 15.
    for (const auto& c : cases) {
        // The face's intensity is for painting only; the spans must not depend on it.
        for (const std::int32_t intensity : {51, 255}) {
            SCOPED_TRACE(testing::Message() << c.name << ", intensity " << intensity);
            SpanCanvas canvas;
            canvas.fill(Fill::flat, c.a, c.b, c.c, intensity);
            // Comparing the whole array also catches a write to a row outside the triangle.
            EXPECT_EQ(canvas.leftX(), spanRows(c.firstRow, c.leftX));
            EXPECT_EQ(canvas.rightX(), spanRows(c.firstRow, c.rightX));
            EXPECT_EQ(canvas.leftI(), kNothingStored);
            EXPECT_EQ(canvas.rightI(), kNothingStored);
        }
    }
}

TEST(SmoothFill, CarriesEachVertexIntensityAlongTheEdges) {
    // Intensities walk down the same edges as the positions, so leftI goes with leftX and rightI
    // with rightX. Clamping moves the position only: at row 9 of the first case an x of 20 becomes
    // 15, yet its intensity stays 90.
    const struct {
        const char* name;
        Vertex a, b, c;
        std::int32_t firstRow;
        Rows leftX, rightX, leftI, rightI;
    } cases[] = {
        {"clamped ends keep their intensity",
         {-5, 0, 10},
         {10, 5, 200},
         {20, 9, 90},
         0,
         {-5, -2, 1, 4, 7, 10, 12, 15, 15, 15},
         {0, 0, 0, 3, 6, 8, 11, 14, 17, 19},
         {10, 48, 86, 124, 162, 200, 172, 145, 117, 90},
         {10, 18, 27, 36, 45, 54, 63, 72, 81, 89}},
        {"left ends on the long edge",
         {0, 0, 0},
         {4, 4, 255},
         {0, 8, 0},
         0,
         {0, 1, 2, 3, 4, 3, 2, 1, 0},
         repeated(9, 0),
         {0, 63, 127, 191, 255, 191, 127, 63, 0},
         repeated(9, 0)},
        {"truncated slopes fall short of the far vertex",
         {2, 1, 0},
         {12, 3, 128},
         {6, 9, 255},
         1,
         {2, 7, 12, 11, 10, 9, 8, 7, 6},
         {2, 2, 3, 3, 4, 4, 5, 5, 6},
         {0, 64, 128, 149, 170, 191, 212, 233, 254},
         {0, 31, 63, 95, 127, 159, 191, 223, 255}},
        {"equal intensities",
         {-5, 0, 77},
         {10, 5, 77},
         {20, 9, 77},
         0,
         {-5, -2, 1, 4, 7, 10, 12, 15, 15, 15},
         {0, 0, 0, 3, 6, 8, 11, 14, 17, 19},
         repeated(10, 77),
         repeated(10, 77)},
        {"intensity walked from far above the screen",
         {0, -245, 0},
         {12, 5, 100},
         {0, 10, 255},
         0,
         {11, 11, 11, 11, 11, 12, 9, 7, 4, 2, 0},
         repeated(11, 0),
         {97, 98, 98, 99, 99, 100, 131, 162, 193, 224, 255},
         ascending(245, 255)},
    };
    // Truncated slopes add up to a visible loss. In the last case the upper short edge gains
    // 100/250 = 0.4 per row, slightly less in 16.16, so at row 0, 245 rows down, the exact 98
    // comes out as 97. Row 5 still reads exactly 100 because the lower half starts afresh from the
    // middle vertex.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpanCanvas canvas;
        canvas.fill(Fill::smooth, c.a, c.b, c.c);
        EXPECT_EQ(canvas.leftX(), spanRows(c.firstRow, c.leftX));
        EXPECT_EQ(canvas.rightX(), spanRows(c.firstRow, c.rightX));
        EXPECT_EQ(canvas.leftI(), spanRows(c.firstRow, c.leftI));
        EXPECT_EQ(canvas.rightI(), spanRows(c.firstRow, c.rightI));
    }
}

// With three distinct rows every vertex order sorts to the same triangle.
TEST(TriangleFill, VertexOrderDoesNotMatterOnDistinctRows) {
    const std::array<Vertex, 3> vertices = {{{-5, 0, 10}, {10, 5, 200}, {20, 9, 90}}};
    for (const Fill kind : {Fill::flat, Fill::smooth}) {
        // The order must start sorted: next_permutation then visits all six orders and returns
        // false when it wraps around, which ends the loop.
        std::array<int, 3> order = {0, 1, 2};
        do {
            SCOPED_TRACE(testing::Message()
                         << fillName(kind) << " order " << order[0] << order[1] << order[2]);
            SpanCanvas canvas;
            canvas.fill(kind, vertices[order[0]], vertices[order[1]], vertices[order[2]]);
            EXPECT_EQ(canvas.leftX(), spanRows(0, {-5, -2, 1, 4, 7, 10, 12, 15, 15, 15}));
            EXPECT_EQ(canvas.rightX(), spanRows(0, {0, 0, 0, 3, 6, 8, 11, 14, 17, 19}));
            if (kind == Fill::smooth) {
                EXPECT_EQ(canvas.leftI(),
                          spanRows(0, {10, 48, 86, 124, 162, 200, 172, 145, 117, 90}));
                EXPECT_EQ(canvas.rightI(), spanRows(0, {10, 18, 27, 36, 45, 54, 63, 72, 81, 89}));
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(TriangleFill, TriangleWhollyBeyondOneSideLeavesEverySpanArray) {
    // The first four cases touch the limits: column 16 and row 12 are the first beyond a 16 × 12
    // target, and -1 is the last before it. The far right case covers every screen row, so only
    // its columns can rule it out.
    const struct {
        const char* name;
        Vertex a, b, c;
    } cases[] = {
        {"left", {-10, 0, 50}, {-1, 5, 60}, {-3, 9, 70}},
        {"right", {16, 0, 50}, {20, 3, 60}, {17, 9, 70}},
        {"above", {0, -10, 50}, {5, -1, 60}, {3, -4, 70}},
        {"below", {0, 12, 50}, {5, 13, 60}, {3, 20, 70}},
        {"far right", {kMax, kMin, 50}, {kMax, kMax, 60}, {16, 0, 70}},
    };
    for (const Fill kind : {Fill::flat, Fill::smooth}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << fillName(kind) << ", " << c.name);
            SpanCanvas canvas;
            canvas.fill(kind, c.a, c.b, c.c);
            EXPECT_EQ(canvas.leftX(), kNothingStored);
            EXPECT_EQ(canvas.rightX(), kNothingStored);
            EXPECT_EQ(canvas.leftI(), kNothingStored);
            EXPECT_EQ(canvas.rightI(), kNothingStored);
        }
    }
}

// Positions anywhere in the int32 range: their 16.16 values and the jumps over
// rows above the screen need more than 32 bits (the sanitizer build traps on
// any signed overflow). That the rows off the screen cost no time is timed in
// bench/frame_bench.cpp (fill/far-off against fill/near).
TEST(TriangleFill, VerticesFarOffScreenGiveExactSpans) {
    const struct {
        const char* name;
        Vertex a, b, c;
        std::int32_t firstRow;
        Rows leftX, rightX, leftI, rightI;
    } cases[] = {
        // Upper short edge x = y, long edge the column kMin; every row lies in the upper half.
        {"rows across the whole int32 range",
         {kMin, kMin, 200},
         {kMax, kMax, 200},
         {kMin, kMax, 200},
         0,
         ascending(0, 11),
         repeated(12, 0),
         repeated(12, 200),
         repeated(12, 200)},
        // Long edge x = y from two billion rows up; lower short edge the column 10.
        {"top two billion rows above",
         {-2000000000, -2000000000, 0},
         {10, 0, 100},
         {10, 10, 100},
         0,
         repeated(11, 10),
         ascending(0, 10),
         repeated(11, 100),
         repeated(11, 0)},
    };
    for (const Fill kind : {Fill::flat, Fill::smooth}) {
        // In the second case the long edge gains 100 in intensity over 2000000010 rows, about
        // 0.003 of the smallest 16.16 step per row. The slope truncates to 0, so rightI is still 0
        // at row 10, where the vertex itself has 100.
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << fillName(kind) << ", " << c.name);
            SpanCanvas canvas;
            canvas.fill(kind, c.a, c.b, c.c);
            EXPECT_EQ(canvas.leftX(), spanRows(c.firstRow, c.leftX));
            EXPECT_EQ(canvas.rightX(), spanRows(c.firstRow, c.rightX));
            const bool smooth = kind == Fill::smooth;
            // One table serves both fills: the positions must agree, but a flat fill leaves both
            // intensity arrays untouched.
            EXPECT_EQ(canvas.leftI(), smooth ? spanRows(c.firstRow, c.leftI) : kNothingStored);
            EXPECT_EQ(canvas.rightI(), smooth ? spanRows(c.firstRow, c.rightI) : kNothingStored);
        }
    }
}
