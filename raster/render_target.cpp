#include "raster/render_target.hpp"

#include <algorithm>
#include <limits>

namespace {
// A frame can be drawn into when it has pixels and every byte offset into it
// fits an int32, the type of the row table and of a 32-bit build's pointer offsets.
bool isAddressable(std::int32_t width, std::int32_t height) {
    return width > 0 && height > 0 &&
           std::int64_t{height} * width <= std::numeric_limits<std::int32_t>::max() / 4;
}

std::int32_t lastIndex(std::int32_t size) {
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(std::int64_t{size} - 1, std::numeric_limits<std::int32_t>::min()));
}
} // namespace

void setViewport(RenderTarget& target, std::int32_t width, std::int32_t height) {
    const bool addressable = isAddressable(width, height);
    const auto rows = static_cast<std::size_t>(addressable ? height : 0);
    // Everything that can fail comes first, so that a failure changes no field.
    if (target.rowOffset.size() < std::max<std::size_t>(rows, kRowTableRows)) {
        target.rowOffset.resize(std::max<std::size_t>(rows, kRowTableRows));
    }
    for (std::vector<std::int32_t>* span :
         {&target.spans.leftX, &target.spans.rightX, &target.spans.leftI, &target.spans.rightI}) {
        span->resize(rows);
    }
    // Rows past the current height keep what they held.
    for (std::size_t i = 0; i < rows; ++i) {
        target.rowOffset[i] = static_cast<std::int32_t>(i) * width * 4;
    }
    target.centerX = width / 2;
    target.centerY = height / 2;
    target.maxX = lastIndex(width);
    target.maxY = addressable ? height - 1 : std::min(lastIndex(height), -1);
}
