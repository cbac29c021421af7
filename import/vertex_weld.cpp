#include "vertex_weld.hpp"

#include <meshoptimizer.h>

namespace kwo_import {

WeldedPositions weldPositions(std::vector<float> xyz) {
    // meshoptimizer compares positions byte for byte: -0 becomes 0 first,
    // and finite floats are then equal exactly when their bytes are.
    for (float& value : xyz) {
        value = value == 0.0f ? 0.0f : value;
    }
    const std::size_t count = xyz.size() / 3;
    WeldedPositions welded;
    if (count == 0) {
        return welded;
    }
    welded.numbers.resize(count);
    // No index buffer: numbered in the order the positions come.
    const std::size_t distinct = meshopt_generateVertexRemap(welded.numbers.data(), nullptr, count,
                                                             xyz.data(), count, 3 * sizeof(float));
    welded.positions.resize(3 * distinct);
    meshopt_remapVertexBuffer(welded.positions.data(), xyz.data(), count, 3 * sizeof(float),
                              welded.numbers.data());
    return welded;
}

} // namespace kwo_import
