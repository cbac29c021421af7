// The float reading of our own against the C++ library's from_chars: the
// same value, the same end and the same error for every text.
#include "scene/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Outcome {
    float value;
    std::ptrdiff_t consumed;
    std::errc error;
};

constexpr float kUntouched = -12345.5f;

Outcome nativeRead(const std::string& text) {
    float value = kUntouched;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return {value, result.ptr - text.data(), result.ec};
}

Outcome compatRead(const std::string& text) {
    float value = kUntouched;
    const auto result = parseFloatText(text.data(), text.data() + text.size(), value);
    return {value, result.ptr - text.data(), result.ec};
}

void expectSameRead(const std::string& text) {
    const Outcome native = nativeRead(text);
    const Outcome compat = compatRead(text);
    EXPECT_EQ(compat.error, native.error) << '"' << text << '"';
    EXPECT_EQ(compat.consumed, native.consumed) << '"' << text << '"';
    if (std::isnan(native.value)) {
        EXPECT_TRUE(std::isnan(compat.value)) << '"' << text << '"';
        EXPECT_EQ(std::signbit(compat.value), std::signbit(native.value)) << '"' << text << '"';
    } else {
        // Bit for bit: a different rounding would move a vertex.
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        std::memcpy(&a, &compat.value, sizeof a);
        std::memcpy(&b, &native.value, sizeof b);
        EXPECT_EQ(a, b) << '"' << text << "\": " << compat.value << " against " << native.value;
    }
}

TEST(FloatText, ReadsAsTheNativeLibraryDoes) {
    const std::vector<std::string> texts = {
        // Plain numbers, as model files have them.
        "0",
        "-0",
        "80",
        "-80",
        "0.5",
        ".5",
        "5.",
        "-.5",
        "123.456",
        "0.1",
        "0.2",
        "0.3",
        "3.14159265358979",
        "16777217",
        "16777216.5",
        "1e10",
        "1E-5",
        "2.5e+3",
        "-7.25e-2",
        // Rounding halfway cases and long mantissas.
        "0.100000001490116119384765625",
        "0.1000000014901161193847656250000001",
        "1.00000005960464477539062499",
        "1.000000059604644775390625",
        "1.00000005960464477539062501",
        "340282346638528859811704183484516925440",
        "0.000000000000000000000000000000000000011754943508222875",
        // Beyond the range: too large, too small, denormals.
        "3.5e38",
        "1e39",
        "-1e39",
        "1e-46",
        "1e-50",
        "1e-45",
        "1.4e-45",
        "7e-46",
        "1e-40",
        "1e999999999999",
        "0e999999",
        "0.0000e-99999",
        // Endings: the number stops where the grammar does.
        "1.5x",
        "1e",
        "1e+",
        "1e-x",
        "1.5.6",
        "12abc",
        "0x10",
        "1,5",
        "1 2",
        "+1",
        "--1",
        "-",
        ".",
        "-.",
        "e5",
        "",
        " 1",
        "\t2",
        // Words.
        "inf",
        "-inf",
        "INF",
        "Infinity",
        "-infinity",
        "infinit",
        "infx",
        "nan",
        "-nan",
        "NaN",
        "nan(123)",
        "nan(abc_1)",
        "nan(",
        "nan(1",
        "nan()",
        "in",
        "na",
    };
    for (const std::string& text : texts) {
        expectSameRead(text);
    }
}

// Random texts over the characters a number is made of.
TEST(FloatText, ReadsRandomNumberTextsAsTheNativeLibraryDoes) {
    std::mt19937 pick(20240611);
    const std::string alphabet = "0123456789012345678901234567890123456789.eE+-";
    std::uniform_int_distribution<std::size_t> length(1, 40);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    for (int i = 0; i < 200000; ++i) {
        std::string text(length(pick), ' ');
        for (char& c : text) {
            c = alphabet[letter(pick)];
        }
        expectSameRead(text);
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
