#include "raster/viewport.hpp"

#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/truncate.hpp"
#include "view/angle_tables.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {
void replaceWorkPoint(Scene& scene) {
    if (scene.work != nullptr) {
        scene.unregisterRecord(scene.work);
        delete scene.work;
    }
    scene.work = new ScenePoint(0.0f, 0.0f, 1.0f, &scene);
}

// A frame can be drawn into when it has pixels and every byte offset into it
// fits an int32, the type of the row table and of a 32-bit build's pointer offsets.
bool isAddressable(std::int32_t width, std::int32_t height) {
    return width > 0 && height > 0 &&
           std::int64_t{height} * width <= std::numeric_limits<std::int32_t>::max() / 4;
}

// Rows past the current height keep what they held; the table only grows.
void fillRowTable(Scene& scene, std::int32_t width, std::int32_t height) {
    if (scene.rowOffset.size() < static_cast<std::size_t>(height)) {
        scene.rowOffset.resize(static_cast<std::size_t>(height));
    }
    for (std::int32_t i = 0; i < height; ++i) {
        scene.rowOffset[static_cast<std::size_t>(i)] = i * width * 4;
    }
}

bool allocateSpanBuffers(Scene& scene, std::int32_t rows) {
    scene.releaseSpanBuffers();
    const std::size_t bytes = sizeof(std::int32_t) * static_cast<std::size_t>(rows);
    bool allocated = true;
    for (std::int32_t** span : {&scene.leftX, &scene.rightX, &scene.leftI, &scene.rightI}) {
        *span = static_cast<std::int32_t*>(std::malloc(bytes));
        allocated = allocated && (*span != nullptr || bytes == 0);
    }
    return allocated;
}
} // namespace

void setViewport(Scene& scene, std::int32_t width, std::int32_t height) {
    replaceWorkPoint(scene);
    scene.clipTop = 0;
    scene.clipBottom = height;
    scene.clipLeft = 0;
    scene.clipRight = width;
    const bool addressable = isAddressable(width, height);
    if (addressable) {
        fillRowTable(scene, width, height);
    }
    scene.centerX = width / 2;
    scene.centerY = height / 2;
    const bool spansAllocated = allocateSpanBuffers(scene, addressable ? height : 0);
    scene.maxX = saturateToInt32(std::int64_t{width} - 1);
    scene.maxY = saturateToInt32(std::int64_t{height} - 1);
    if (!addressable || !spansAllocated) {
        // Nothing can be drawn safely into this frame: leave no usable row.
        scene.maxY = std::min(scene.maxY, -1);
    }
    buildAngleTables();
}
