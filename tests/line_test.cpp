// Line drawing: the pixels each line writes, the whole-or-nothing end-point
// test, the pixel value and the row-table addressing.
#include "raster/line.hpp"
#include "raster/render_target.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kBackground = 0xDEADBEEFu;
constexpr std::int32_t kColor = 0x123456;

using Pixel = std::pair<std::int32_t, std::int32_t>; // (x, y)
using PixelSet = std::set<Pixel>;

// A target sized to width × height over a frame filled with the background;
// `pitch` pixels per row, so that a frame wider than the target can be used.
class Canvas {
  public:
    Canvas(std::int32_t width, std::int32_t height, std::int32_t pitch = 0)
        : pitch_(pitch == 0 ? width : pitch),
          frame_(std::size_t(pitch_) * std::size_t(height), kBackground) {
        setViewport(target, width, height);
        target.framebuffer = frame_.data();
    }

    void line(Pixel from, Pixel to, std::uint32_t pixel = kColor) {
        drawLine(target, pixel, from.first, from.second, to.first, to.second);
    }

    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return frame_[std::size_t(y) * std::size_t(pitch_) + std::size_t(x)];
    }

    void set(std::int32_t x, std::int32_t y, std::uint32_t value) {
        frame_[std::size_t(y) * std::size_t(pitch_) + std::size_t(x)] = value;
    }

    PixelSet written() const {
        PixelSet pixels;
        for (std::size_t i = 0; i < frame_.size(); ++i) {
            if (frame_[i] != kBackground) {
                pixels.insert(
                    {std::int32_t(i % std::size_t(pitch_)), std::int32_t(i / std::size_t(pitch_))});
            }
        }
        return pixels;
    }

    RenderTarget target;

  private:
    std::int32_t pitch_;
    std::vector<std::uint32_t> frame_;
};

PixelSet rowRun(std::int32_t y, std::int32_t x0, std::int32_t x1) {
    PixelSet pixels;
    for (std::int32_t x = x0; x <= x1; ++x) {
        pixels.insert({x, y});
    }
    return pixels;
}

PixelSet columnRun(std::int32_t x, std::int32_t y0, std::int32_t y1) {
    PixelSet pixels;
    for (std::int32_t y = y0; y <= y1; ++y) {
        pixels.insert({x, y});
    }
    return pixels;
}

// One pixel per column from x = 0 on, at the given rows.
PixelSet columnsAtRows(const std::vector<std::int32_t>& rows) {
    PixelSet pixels;
    for (std::size_t x = 0; x < rows.size(); ++x) {
        pixels.insert({std::int32_t(x), rows[x]});
    }
    return pixels;
}

// One pixel per row from y = 0 on, at the given columns.
PixelSet rowsAtColumns(const std::vector<std::int32_t>& columns) {
    PixelSet pixels;
    for (std::size_t y = 0; y < columns.size(); ++y) {
        pixels.insert({columns[y], std::int32_t(y)});
    }
    return pixels;
}
} // namespace

TEST(LineDrawing, WritesExactlyTheWalkedPixelsInEitherDirection) {
    const struct {
        const char* name;
        Pixel from;
        Pixel to;
        PixelSet pixels;
    } cases[] = {
        {"horizontal", {5, 7}, {2, 7}, rowRun(7, 2, 5)},
        {"vertical", {3, 0}, {3, 4}, columnRun(3, 0, 4)},
        {"diagonal tie steps per column", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"shallow rising", {0, 5}, {10, 0}, columnsAtRows({5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0})},
        {"shallow falling", {0, 0}, {10, 5}, columnsAtRows({0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5})},
        {"steep falls short of the far column", {0, 0}, {1, 3}, columnRun(0, 0, 3)},
        {"steep leftward", {4, 0}, {0, 9}, rowsAtColumns({4, 3, 3, 2, 2, 1, 1, 0, 0, 0})},
        {"single point", {4, 4}, {4, 4}, {{4, 4}}},
        {"last column", {15, 11}, {15, 0}, columnRun(15, 0, 11)},
        {"last row", {0, 11}, {15, 11}, rowRun(11, 0, 15)},
    };
    for (const auto& c : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? " reversed" : ""));
            Canvas canvas(16, 12);
            canvas.line(reversed ? c.to : c.from, reversed ? c.from : c.to);
            EXPECT_EQ(canvas.written(), c.pixels);
            for (const Pixel& px : c.pixels) {
                EXPECT_EQ(canvas.at(px.first, px.second), std::uint32_t(kColor));
            }
        }
    }
}

TEST(LineDrawing, DropsTheWholeLineWhenAnEndPointIsOffScreen) {
    const Pixel offScreen[] = {{-1, 5},  {16, 5},   {5, -1},   {5, 12},     {-1, -1},
                               {16, 12}, {kMin, 0}, {0, kMax}, {kMax, kMin}};
    for (const Pixel& off : offScreen) {
        for (const bool offFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "(" << off.first << ", " << off.second << ")"
                                            << (offFirst ? " first" : " second"));
            Canvas canvas(16, 12);
            const Pixel inside{3, 3};
            canvas.line(offFirst ? off : inside, offFirst ? inside : off);
            EXPECT_TRUE(canvas.written().empty());
        }
    }
}

// A size that cannot be drawn into leaves no usable pixel, whatever its other
// side: no line may write, not even one of a single point at the origin.
TEST(LineDrawing, TargetWithoutUsablePixelsDrawsNothing) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {0, 12}, {16, 0}, {0, 0}, {kMax, 1}, {1, kMax}, {-5, 12}, {16, -5}, {kMin, kMin}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        Canvas canvas(16, 12);
        setViewport(canvas.target, width, height);
        canvas.line({0, 0}, {0, 0});
        canvas.line({0, 0}, {1, 1});
        canvas.line({0, 0}, {5, 9});
        EXPECT_TRUE(canvas.written().empty());
    }
}

TEST(LineDrawing, PixelValueIsTheColourWithoutItsTopByte) {
    const struct {
        std::uint32_t color;
        std::uint32_t pixel;
    } cases[] = {
        {0xFF123456u, 0x00123456u},
        {0x01ABCDEFu, 0x00ABCDEFu},
        {0x00FFFFFFu, 0x00FFFFFFu},
        {0x00000000u, 0x00000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        Canvas canvas(16, 12);
        const std::uint32_t pixel = pixelValue(static_cast<std::int32_t>(c.color));
        EXPECT_EQ(pixel, c.pixel);
        canvas.line({1, 2}, {6, 2}, pixel);
        for (std::int32_t x = 1; x <= 6; ++x) {
            EXPECT_EQ(canvas.at(x, 2), c.pixel);
        }
        EXPECT_EQ(canvas.at(0, 2), kBackground);
        EXPECT_EQ(canvas.at(7, 2), kBackground);
    }
}

// A frame 20 pixels to the row under a 16-wide scene: only an address taken
// from the row table lands on the right row.
TEST(LineDrawing, AddressesRowsThroughTheRowTable) {
    constexpr std::int32_t kPitch = 20;
    Canvas canvas(16, 12, kPitch);
    for (std::int32_t y = 0; y < 12; ++y) {
        canvas.target.rowOffset[std::size_t(y)] = y * kPitch * 4;
    }
    canvas.line({2, 3}, {5, 3});
    canvas.line({15, 0}, {15, 11});
    PixelSet expected = rowRun(3, 2, 5);
    expected.merge(columnRun(15, 0, 11));
    EXPECT_EQ(canvas.written(), expected);
}

// Columns or rows past 32767 take the 16.16 minor coordinate beyond 32 bits.
TEST(LineDrawing, FarColumnsAndRowsOfLargeFrames) {
    {
        SCOPED_TRACE("steep line at a far column");
        Canvas canvas(40000, 3);
        canvas.line({39999, 2}, {39998, 0});
        EXPECT_EQ(canvas.written(), (PixelSet{{39998, 0}, {39998, 1}, {39999, 2}}));
    }
    {
        SCOPED_TRACE("shallow line at a far row");
        Canvas canvas(3, 40000);
        canvas.line({0, 39998}, {2, 39999});
        EXPECT_EQ(canvas.written(), (PixelSet{{0, 39998}, {1, 39998}, {2, 39999}}));
    }
}

// Both ways of walking, 32-bit for frames up to 32768 wide and high, 64-bit
// beyond, write the same pixels for the same line.
TEST(LineDrawing, NarrowAndWideFramesWalkAlike) {
    const struct {
        Pixel from, to;
    } lines[] = {{{0, 0}, {32767, 1}}, {{5, 0}, {0, 9}}, {{32767, 3}, {0, 0}},
                 {{100, 2}, {37, 7}},  {{7, 7}, {7, 7}}, {{32000, 9}, {32003, 0}}};
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l.to.first << ", " << l.to.second);
        Canvas narrow(32768, 10);
        Canvas wide(32769, 10);
        narrow.line(l.from, l.to);
        wide.line(l.from, l.to);
        EXPECT_EQ(narrow.written(), wide.written());
        EXPECT_FALSE(narrow.written().empty());
    }
}

// The walk as written out, in 64-bit arithmetic with a true division, against
// drawLine on lines of every length and slope, short ones most of all. Each
// line is drawn on its own; only its bounding box is looked at and cleared.
TEST(LineDrawing, MatchesTheWalkWrittenOut) {
    constexpr std::int32_t kWidth = 1500;
    constexpr std::int32_t kHeight = 1200;
    const auto walked = [](Pixel from, Pixel to) {
        PixelSet pixels;
        const std::int64_t dx = std::llabs(std::int64_t{from.first} - to.first);
        const std::int64_t dy = std::llabs(std::int64_t{from.second} - to.second);
        const bool steep = dy > dx;
        const auto major = [&](Pixel p) { return steep ? p.second : p.first; };
        const auto minor = [&](Pixel p) { return steep ? p.first : p.second; };
        const Pixel start = major(from) <= major(to) ? from : to;
        const Pixel end = major(from) <= major(to) ? to : from;
        const std::int64_t run = major(end) - major(start);
        const std::int64_t step =
            run == 0 ? 0 : (std::int64_t{minor(end)} - minor(start)) * 65536 / run;
        std::int64_t at = std::int64_t{minor(start)} * 65536;
        for (std::int64_t m = major(start); m <= major(end); ++m, at += step) {
            const auto k = static_cast<std::int32_t>(at >> 16);
            pixels.insert(steep ? Pixel{k, std::int32_t(m)} : Pixel{std::int32_t(m), k});
        }
        return pixels;
    };
    Canvas canvas(kWidth, kHeight);
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> x(0, kWidth - 1), y(0, kHeight - 1);
    for (int i = 0; i < 3000; ++i) {
        // Mostly short lines, whose slope takes the reciprocal; some long ones.
        const std::int32_t reach = i % 150 == 0 ? kWidth : (i % 30 == 0 ? 600 : 40);
        std::uniform_int_distribution<std::int32_t> offset(-reach, reach);
        const Pixel from{x(random), y(random)};
        const Pixel to{std::clamp(from.first + offset(random), 0, kWidth - 1),
                       std::clamp(from.second + offset(random), 0, kHeight - 1)};
        canvas.line(from, to);
        PixelSet written;
        for (std::int32_t py = std::min(from.second, to.second);
             py <= std::max(from.second, to.second); ++py) {
            for (std::int32_t px = std::min(from.first, to.first);
                 px <= std::max(from.first, to.first); ++px) {
                if (canvas.at(px, py) != kBackground) {
                    written.insert({px, py});
                    canvas.set(px, py, kBackground);
                }
            }
        }
        ASSERT_EQ(written, walked(from, to)) << "(" << from.first << ", " << from.second << ") to ("
                                             << to.first << ", " << to.second << ")";
    }
}
