#include "raster/line.hpp"

#include "raster/fixed16.hpp"
#include "scene/face.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Pixels carry no alpha: whatever the colour holds in its top byte is dropped.
std::uint32_t pixelValue(std::int32_t color) {
    return static_cast<std::uint32_t>(color) & 0x00FFFFFFu;
}

bool onScreen(const Scene& scene, const ScenePoint& p) {
    return p.screenX >= 0 && p.screenX <= scene.maxX && p.screenY >= 0 && p.screenY <= scene.maxY;
}

// Every address goes through the row table, which holds byte offsets; the
// host's frame need not be packed as tightly as our width suggests. Offsets
// and columns on the screen are never negative, so the byte offset divides
// into a pixel index by a shift.
struct Pixels {
    std::uint32_t* frame;
    const std::int32_t* rows;
    std::uint32_t value;

    void put(std::int64_t x, std::int64_t y) const {
        const std::size_t byteOffset =
            std::size_t{static_cast<std::uint32_t>(rows[y])} + 4 * static_cast<std::size_t>(x);
        frame[byteOffset / sizeof(std::uint32_t)] = value;
    }
};

// One pixel per step of the major coordinate, from its start to its end
// inclusive; the minor coordinate follows in 16.16. The caller has checked both
// ends against the screen, and every plotted point lies between them.
template <bool kRowMajor>
void walkMajorAxis(const Pixels& pixels, std::int32_t majorStart, std::int32_t majorEnd,
                   std::int32_t minorStart, std::int32_t minorEnd) {
    const Fixed16_16 step =
        fixedSlope(std::int64_t{minorEnd} - minorStart, std::int64_t{majorEnd} - majorStart);
    Fixed16_16 minor = Fixed16_16::fromInt(minorStart);
#pragma GCC unroll 4
    for (std::int64_t major = majorStart; major <= majorEnd; ++major) {
        if constexpr (kRowMajor) {
            pixels.put(minor.integerPart(), major);
        } else {
            pixels.put(major, minor.integerPart());
        }
        minor += step;
    }
}
} // namespace

void drawLine(const ScenePoint& from, const ScenePoint& to) {
    const Scene& scene = *from.scene;
    // No clipping: a line with an end point off the screen is dropped whole,
    // which is what lets the walk below go without a per-pixel test.
    if (!onScreen(scene, from) || !onScreen(scene, to)) {
        return;
    }
    const Pixels pixels{scene.framebuffer, scene.rowOffset.data(),
                        pixelValue(scene.color.load(std::memory_order_relaxed))};
    const std::int64_t dx = std::llabs(std::int64_t{from.screenX} - to.screenX);
    const std::int64_t dy = std::llabs(std::int64_t{from.screenY} - to.screenY);
    // The start is chosen by coordinate, so both directions write the same pixels.
    if (dy > dx) {
        const ScenePoint& start = from.screenY <= to.screenY ? from : to;
        const ScenePoint& end = &start == &from ? to : from;
        walkMajorAxis<true>(pixels, start.screenY, end.screenY, start.screenX, end.screenX);
    } else {
        const ScenePoint& start = from.screenX <= to.screenX ? from : to;
        const ScenePoint& end = &start == &from ? to : from;
        walkMajorAxis<false>(pixels, start.screenX, end.screenX, start.screenY, end.screenY);
    }
}

void drawWireFace(const Face& face) {
    drawLine(*face.a, *face.b);
    drawLine(*face.b, *face.c);
    drawLine(*face.c, *face.a);
}
