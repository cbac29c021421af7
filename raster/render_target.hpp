// What a frame is drawn into: the host's framebuffer, its row table, the
// usable range, the projection centre and the span arrays of the triangle
// fills. Sized by setViewport whenever the frame's size changes.
//
// Pixel (x, y), 0 <= x <= maxX and 0 <= y <= maxY, is the 32-bit word at byte
// offset rowOffset[y] + 4 x from framebuffer; a pixel value is 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <vector>

// The row table holds at least this many rows, more for taller frames.
inline constexpr std::int32_t kRowTableRows = 4096;

// One entry per framebuffer row: the left and right ends of a prepared span
// and, for the smooth fill, the intensity at each end.
struct SpanBuffers {
    std::vector<std::int32_t> leftX;
    std::vector<std::int32_t> rightX;
    std::vector<std::int32_t> leftI;
    std::vector<std::int32_t> rightI;
};

struct RenderTarget {
    std::uint32_t* framebuffer = nullptr; // the host's, for the current frame pass
    std::vector<std::int32_t> rowOffset;  // byte offset of each row's first pixel
    std::int32_t maxX = 320;              // last usable column
    std::int32_t maxY = 200;              // last usable row
    std::int32_t centerX = 0;             // projection centre
    std::int32_t centerY = 0;
    // The frame size the last frame pass saw; -1 makes the next one size again.
    std::int32_t lastWidth = 0;
    std::int32_t lastHeight = 0;
    SpanBuffers spans;
};

// Sizes the target to a width x height frame: usable range, centre, row table
// and span arrays. A size that cannot be drawn into leaves no usable row.
// Throws std::bad_alloc when the arrays cannot grow; the target then keeps
// the range it had, which its arrays still cover.
void setViewport(RenderTarget& target, std::int32_t width, std::int32_t height);
