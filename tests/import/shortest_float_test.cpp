// The page's float text against the C++ library's std::to_chars, which the
// native builds write: the model files must come out the same bytes.
#include "import/shortest_float.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string ours(float value) {
    char text[32];
    return {text, kwo_import::putShortestFloat(text, value)};
}

std::string library(float value) {
    char text[64];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// Stops at the first few differences, naming each float by its bits.
void expectSameText(const std::vector<float>& values) {
    int shown = 0;
    for (const float value : values) {
        if (ours(value) != library(value) && shown++ < 10) {
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value) << ": "
                          << ours(value) << " against " << library(value);
        }
    }
}

TEST(ShortestFloat, WritesWhatToCharsWritesForTheCasesThatDecideTheForm) {
    const float lowest = std::numeric_limits<float>::denorm_min();
    expectSameText({0.0f,
                    -0.0f,
                    1.0f,
                    -1.0f,
                    0.1f,
                    0.5f,
                    80.0f,
                    -80.0f,
                    100.0f,
                    1e5f,
                    1e6f,
                    1e7f,
                    1e10f,
                    1e15f,
                    1e16f,
                    123456790000.0f,
                    1e-4f,
                    1e-5f,
                    0.001f,
                    1.5e-7f,
                    3.4028235e38f,
                    std::numeric_limits<float>::min(),
                    lowest,
                    2 * lowest,
                    0.99999994f,
                    9.9999994e-5f,
                    16777216.0f,
                    16777215.0f,
                    33554432.0f,
                    std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()});
}

// Every power of two, where the float below is nearer than the one above,
// and its neighbours.
TEST(ShortestFloat, WritesWhatToCharsWritesAroundEveryPowerOfTwo) {
    std::vector<float> values;
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0f),
                                     std::nextafter(p, std::numeric_limits<float>::infinity())});
    }
    expectSameText(values);
}

// Random bit patterns over the whole range, and coordinates as a fitted
// model has them: of many binary digits, and of few decimal ones.
TEST(ShortestFloat, WritesWhatToCharsWritesForRandomFloats) {
    std::mt19937 bits(2024);
    std::uniform_int_distribution<std::uint32_t> fine(0, (1u << 30) - 1);
    std::uniform_int_distribution<std::uint32_t> decimal(0, 1999999);
    std::vector<float> values;
    while (values.size() < 200000) {
        const float any = std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
        if (std::isfinite(any)) {
            values.push_back(any);
        }
        values.push_back(static_cast<float>(fine(bits)) / 1048576.0f - 512.0f);
        values.push_back(static_cast<float>(decimal(bits)) / 1000.0f - 1000.0f);
    }
    expectSameText(values);
}

} // namespace
