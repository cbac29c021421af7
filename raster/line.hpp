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
    std::int32_t maxX;
    std::int32_t maxY;
    std::uint32_t pixel;

    bool onScreen(std::int32_t x, std::int32_t y) const {
        return x >= 0 && x <= maxX && y >= 0 && y <= maxY;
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
    return {reinterpret_cast<unsigned char*>(target.framebuffer), target.rowOffset.data(),
            target.maxX, target.maxY, pixel};
}

// drawLine's walk, for two ends on the screen.
void walkLine(const LinePen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1);

namespace line_detail {
inline std::int32_t distance(std::int32_t a, std::int32_t b) {
    return a < b ? b - a : a - b;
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
    using line_detail::distance;
    if (!pen.onScreen(x0, y0) || !pen.onScreen(x1, y1)) {
        return;
    }
    if (distance(x0, x1) <= 1 && distance(y0, y1) <= 1) {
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
