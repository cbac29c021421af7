#include "shortest_float.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace kwo_import {

namespace {

// A float's decimal expansion is at most 112 significant digits long, so
// printf writes it whole, unrounded: exact digits without a leading zero and
// the power of ten of the first.
struct Expansion {
    std::string digits;
    int exponent = 0;
};

Expansion exactly(float value) {
    char text[160];
    std::snprintf(text, sizeof text, "%.120e", static_cast<double>(value));
    const char* e = std::strchr(text, 'e');
    Expansion x;
    x.digits.push_back(text[0]);
    x.digits.append(text + 2, static_cast<std::size_t>(e - (text + 2)));
    x.exponent = std::atoi(e + 1);
    return x;
}

bool readsBackAs(const std::string& digits, int exponent, float value) {
    char text[40];
    std::snprintf(text, sizeof text, "%se%d", digits.c_str(),
                  exponent - static_cast<int>(digits.size()) + 1);
    return std::strtof(text, nullptr) == value;
}

// The digits, one unit more in the last; a carry out of the first makes it
// "10...", one digit longer, for the next power of ten.
std::string oneUp(std::string digits, int& exponent) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    ++exponent;
    return "1" + digits.substr(0, digits.size() - 1);
}

// Rounding the expansion at `length` digits: up when the rest is over half,
// or half and the last digit is odd.
bool nearerUp(const Expansion& x, std::size_t length) {
    const std::string rest = x.digits.substr(length);
    const std::size_t more = rest.find_first_not_of('0', 1);
    if (rest[0] != '5') {
        return rest[0] > '5';
    }
    return more != std::string::npos || (x.digits[length - 1] - '0') % 2 == 1;
}

struct Shortest {
    std::string digits;
    int exponent = 0; // of the first digit
};

// Of the decimals with `length` digits around the value, the two that are
// below and above it; the nearer of those that read back. Slow (printf and
// strtof), for the values the quick way leaves.
Shortest shortestExactly(float value) {
    const Expansion x = exactly(value);
    for (std::size_t length = 1; length < x.digits.size(); ++length) {
        const std::string down = x.digits.substr(0, length);
        int upExponent = x.exponent;
        const std::string up = oneUp(down, upExponent);
        const bool downReads = readsBackAs(down, x.exponent, value);
        const bool upReads = readsBackAs(up, upExponent, value);
        if (downReads && (!upReads || !nearerUp(x, length))) {
            return {down, x.exponent};
        }
        if (upReads) {
            return {up, upExponent};
        }
    }
    return {x.digits, x.exponent};
}

// The quick way, for 2^-10 <= value < 2^24, where it is exact in doubles.
// The floats that read back as this one lie between the midpoints to its
// neighbours (the midpoints themselves too when its significand is even).
// Scaled by 10^t, t = 0, 1, ... 11, the first scale whose interval holds a
// whole number gives the fewest digits, and of its whole numbers the one
// nearest the scaled value. The midpoints have at most 26 significant bits
// and 5^11 < 2^26, so every product is exact; below 2^24 the interval at
// t = 0 is at most 1 wide, so a whole number there is the only one.
std::optional<Shortest> shortestQuickly(float value) {
    if (!(value >= 0x1p-10f && value < 0x1p24f)) {
        return std::nullopt;
    }
    const double v = value;
    const double low = (v + std::nextafter(value, 0.0f)) / 2;
    const double high = (v + std::nextafter(value, 0x1p25f)) / 2;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool boundsRead = bits % 2 == 0; // a tie rounds to the even significand
    double scale = 1.0;
    for (int t = 0; t <= 11; ++t, scale *= 10.0) {
        const double x = v * scale;
        const double l = low * scale;
        const double h = high * scale;
        const double below = std::floor(x);
        const double above = below + 1.0;
        const auto inside = [&](double n) {
            return boundsRead ? l <= n && n <= h : l < n && n < h;
        };
        const bool belowIn = inside(below);
        const bool aboveIn = inside(above);
        if (!belowIn && !aboveIn) {
            continue;
        }
        const double under = x - below;
        const double over = above - x;
        const bool up = aboveIn && (!belowIn || over < under ||
                                    (over == under && std::fmod(below, 2.0) == 1.0));
        const std::string digits = std::to_string(static_cast<std::uint64_t>(up ? above : below));
        return Shortest{digits, static_cast<int>(digits.size()) - 1 - t};
    }
    return std::nullopt;
}

// The digits without their trailing zeros (a rounded-up "10" is "1").
void trim(Shortest& s) {
    const std::size_t last = s.digits.find_last_not_of('0');
    s.digits.resize(last == std::string::npos ? 1 : last + 1);
}

std::string scientific(const Shortest& s) {
    std::string text = s.digits.substr(0, 1);
    if (s.digits.size() > 1) {
        text += "." + s.digits.substr(1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", s.exponent < 0 ? '-' : '+',
                  std::abs(s.exponent));
    return text + exponent;
}

// A whole number is written with all its digits, as printf's %.0f does:
// only floats of 2^23 and more have fewer digits than places, and they are
// whole.
std::string wholeDigits(float value) {
    if (value < 0x1p63f) {
        return std::to_string(static_cast<std::uint64_t>(value));
    }
    const Expansion x = exactly(value);
    return x.digits.substr(0, static_cast<std::size_t>(x.exponent + 1));
}

std::string fixed(const Shortest& s, float value) {
    const int length = static_cast<int>(s.digits.size());
    if (s.exponent < 0) {
        return "0." + std::string(static_cast<std::size_t>(-s.exponent - 1), '0') + s.digits;
    }
    if (length <= s.exponent + 1) {
        return wholeDigits(value);
    }
    return s.digits.substr(0, static_cast<std::size_t>(s.exponent + 1)) + "." +
           s.digits.substr(static_cast<std::size_t>(s.exponent + 1));
}

char* put(char* out, const std::string& text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace

char* putShortestFloat(char* out, float value) {
    if (std::signbit(value)) {
        *out++ = '-';
        value = -value;
    }
    if (std::isnan(value)) {
        return put(out, "nan");
    }
    if (std::isinf(value)) {
        return put(out, "inf");
    }
    if (value == 0.0f) {
        return put(out, "0");
    }
    Shortest s = shortestQuickly(value).value_or(Shortest{});
    if (s.digits.empty()) {
        s = shortestExactly(value);
    }
    trim(s);
    const std::string f = fixed(s, value);
    const std::string e = scientific(s);
    return put(out, f.size() <= e.size() ? f : e);
}

} // namespace kwo_import
