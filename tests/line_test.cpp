// Line drawing and wire-frame faces: the pixels each line writes, the
// whole-or-nothing end-point test, the pixel value and the row-table addressing.
#include "raster/line.hpp"
#include "raster/viewport.hpp"
#include "scene/face.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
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

// A scene sized to width × height over a frame filled with the background;
// `pitch` pixels per row, so that a frame wider than the scene can be used.
class Canvas {
  public:
    Canvas(std::int32_t width, std::int32_t height, std::int32_t pitch = 0)
        : pitch_(pitch == 0 ? width : pitch),
          frame_(std::size_t(pitch_) * std::size_t(height), kBackground) {
        setViewport(scene, width, height);
        scene.framebuffer = frame_.data();
        scene.color = kColor;
    }

    ScenePoint& point(std::int32_t x, std::int32_t y) {
        auto* p = new ScenePoint(&scene);
        p->screenX = x;
        p->screenY = y;
        return *p;
    }

    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return frame_[std::size_t(y) * std::size_t(pitch_) + std::size_t(x)];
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

    Scene scene;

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
            ScenePoint& p = canvas.point(c.from.first, c.from.second);
            ScenePoint& q = canvas.point(c.to.first, c.to.second);
            drawLine(reversed ? q : p, reversed ? p : q);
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
            ScenePoint& outside = canvas.point(off.first, off.second);
            ScenePoint& inside = canvas.point(3, 3);
            drawLine(offFirst ? outside : inside, offFirst ? inside : outside);
            EXPECT_TRUE(canvas.written().empty());
        }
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
        canvas.scene.color = static_cast<std::int32_t>(c.color);
        drawLine(canvas.point(1, 2), canvas.point(6, 2));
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
        canvas.scene.rowOffset[std::size_t(y)] = y * kPitch * 4;
    }
    drawLine(canvas.point(2, 3), canvas.point(5, 3));
    drawLine(canvas.point(15, 0), canvas.point(15, 11));
    PixelSet expected = rowRun(3, 2, 5);
    expected.merge(columnRun(15, 0, 11));
    EXPECT_EQ(canvas.written(), expected);
}

// Columns or rows past 32767 take the 16.16 minor coordinate beyond 32 bits.
TEST(LineDrawing, FarColumnsAndRowsOfLargeFrames) {
    {
        SCOPED_TRACE("steep line at a far column");
        Canvas canvas(40000, 3);
        drawLine(canvas.point(39999, 2), canvas.point(39998, 0));
        EXPECT_EQ(canvas.written(), (PixelSet{{39998, 0}, {39998, 1}, {39999, 2}}));
    }
    {
        SCOPED_TRACE("shallow line at a far row");
        Canvas canvas(3, 40000);
        drawLine(canvas.point(0, 39998), canvas.point(2, 39999));
        EXPECT_EQ(canvas.written(), (PixelSet{{0, 39998}, {1, 39998}, {2, 39999}}));
    }
}

TEST(LineDrawing, WireFaceDrawsItsThreeEdges) {
    Canvas canvas(16, 12);
    auto* face =
        new Face(&canvas.point(0, 0), &canvas.point(4, 0), &canvas.point(0, 4), 0, &canvas.scene);
    drawWireFace(*face);
    PixelSet expected = rowRun(0, 0, 4);
    expected.merge(columnRun(0, 0, 4));
    expected.merge(PixelSet{{1, 3}, {2, 2}, {3, 1}});
    EXPECT_EQ(canvas.written(), expected);
}

TEST(LineDrawing, WireFaceWithOneVertexOffScreenShowsOnlyTheOppositeEdge) {
    const Pixel vertices[] = {{1, 1}, {10, 1}, {-3, 8}};
    for (int rotation = 0; rotation < 3; ++rotation) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        Canvas canvas(16, 12);
        ScenePoint* points[3];
        for (int i = 0; i < 3; ++i) {
            const Pixel& v = vertices[(i + rotation) % 3];
            points[i] = &canvas.point(v.first, v.second);
        }
        auto* face = new Face(points[0], points[1], points[2], 0, &canvas.scene);
        drawWireFace(*face);
        EXPECT_EQ(canvas.written(), rowRun(1, 1, 10));
    }
}
