// One-pixel lines: the wire-frame renderer's only primitive.
#pragma once

#include "raster/render_target.hpp"

#include <cstddef>
#include <cstdint>

// Pixels carry no alpha: whatever the colour holds in its top byte is dropped.
constexpr std::uint32_t pixelValue(std::int32_t color) {
    return static_cast<std::uint32_t>(color) & 0x00FFFFFFu;
}

// What lines need of a target, read once for all the lines of a pass: the
// stores into the frame could otherwise be taken to change the target's own
// fields, and every line would read them again.
struct LinePen {
    unsigned char* frame;
    const std::int32_t* rows; // byte offset of each row
    // Columns 0..width-1 and rows 0..height-1 are on the screen; both 0 when
    // the target has no usable pixel. One unsigned comparison then tests a
    // coordinate against both ends of its range.
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pixel;

    bool onScreen(std::int32_t x, std::int32_t y) const {
        return static_cast<std::uint32_t>(x) < width && static_cast<std::uint32_t>(y) < height;
    }

    // Through the row table; on the screen neither an offset nor a column is
    // negative.
    void put(std::int32_t x, std::int32_t y) const {
        const std::size_t byteOffset =
            std::size_t{static_cast<std::uint32_t>(rows[static_cast<std::size_t>(y)])} +
            4 * std::size_t{static_cast<std::uint32_t>(x)};
        *reinterpret_cast<std::uint32_t*>(frame + byteOffset) = pixel;
    }
};

inline LinePen penFor(RenderTarget& target, std::uint32_t pixel) {
    const bool usable = target.maxX >= 0 && target.maxY >= 0;
    return {reinterpret_cast<unsigned char*>(target.framebuffer), target.rowOffset.data(),
            usable ? static_cast<std::uint32_t>(target.maxX) + 1 : 0,
            usable ? static_cast<std::uint32_t>(target.maxY) + 1 : 0, pixel};
}

// drawLine's walk, for two ends on the screen.
void walkLine(const LinePen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1);

namespace line_detail {
inline std::int32_t distance(std::int32_t a, std::int32_t b) {
    return a < b ? b - a : a - b;
}
// |a - b| <= 1, for two coordinates on the screen: b - a + 1 in 0..2, taken
// modulo 2^32 so that it is one comparison.
inline bool withinOne(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a) + 1u <= 2u;
}
} // namespace line_detail

// Writes the pen's pixel along the line from (x0, y0) to (x1, y1), both ends
// included: one pixel per row when it is steeper than diagonal, else one per
// column, the other coordinate following in 16.16 fixed point from the end
// with the smaller major coordinate, so that both directions write the same
// pixels. A line with an end point off the screen is dropped whole.
//
// Most lines of a wire-frame span a pixel or two. A line of at most one step
// writes exactly its two ends, its slope carrying the start onto the end in
// that one step, so those are written as they are.
inline void drawLine(const LinePen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                     std::int32_t y1) {
    using line_detail::withinOne;
    if (!pen.onScreen(x0, y0) || !pen.onScreen(x1, y1)) {
        return;
    }
    if (withinOne(x0, x1) && withinOne(y0, y1)) {
        pen.put(x0, y0);
        pen.put(x1, y1);
        return;
    }
    walkLine(pen, x0, y0, x1, y1);
}

inline void drawLine(RenderTarget& target, std::uint32_t pixel, std::int32_t x0, std::int32_t y0,
                     std::int32_t x1, std::int32_t y1) {
    drawLine(penFor(target, pixel), x0, y0, x1, y1);
}
