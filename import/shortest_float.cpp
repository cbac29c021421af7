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

// The shortest digits as a whole number, without trailing zeros, and the
// power of ten of the first digit.
struct Decimal {
    std::uint64_t digits = 0;
    int exponent = 0;
};

int digitCount(std::uint64_t n) {
    int count = 1;
    for (; n >= 10; n /= 10) {
        ++count;
    }
    return count;
}

// `digits` times 10^-t, its trailing zeros taken off.
Decimal decimalOf(std::uint64_t digits, int t) {
    for (; digits % 10 == 0; digits /= 10) {
        --t;
    }
    return {digits, digitCount(digits) - 1 - t};
}

// The quick way, for 2^-10 <= value < 2^24, where it is exact in doubles.
// The floats that read back as this one lie between the midpoints to its
// neighbours (the midpoints themselves too when its significand is even).
// Scaled by 10^t, t = 0, 1, ... 11, the first scale whose interval holds a
// whole number gives the fewest digits, and of its whole numbers the one
// nearest the scaled value. The midpoints have at most 26 significant bits
// and 5^11 < 2^26, so every product is exact; below 2^24 the interval at
// t = 0 is at most 1 wide, so a whole number there is the only one.
std::optional<Decimal> shortestQuickly(float value) {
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
        return decimalOf(static_cast<std::uint64_t>(up ? above : below), t);
    }
    return std::nullopt;
}

Decimal shortest(float value) {
    if (const std::optional<Decimal> quick = shortestQuickly(value)) {
        return *quick;
    }
    const Shortest s = shortestExactly(value);
    const auto digits = std::strtoull(s.digits.c_str(), nullptr, 10);
    return decimalOf(digits, static_cast<int>(s.digits.size()) - 1 - s.exponent);
}

char* putDigits(char* out, std::uint64_t n) {
    char text[20];
    int length = 0;
    do {
        text[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0) {
        *out++ = text[--length];
    }
    return out;
}

char* putZeros(char* out, int count) {
    for (; count > 0; --count) {
        *out++ = '0';
    }
    return out;
}

// d.ddde+XX, the exponent of at least two digits.
char* putScientific(char* out, const Decimal& d) {
    char digits[20];
    const int length = static_cast<int>(putDigits(digits, d.digits) - digits);
    *out++ = digits[0];
    if (length > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, static_cast<std::size_t>(length - 1));
        out += length - 1;
    }
    *out++ = 'e';
    *out++ = d.exponent < 0 ? '-' : '+';
    const int e = std::abs(d.exponent);
    if (e < 10) {
        *out++ = '0';
    }
    return putDigits(out, static_cast<std::uint64_t>(e));
}

// A whole number is written with all its digits, as printf's %.0f does:
// only floats of 2^23 and more have fewer digits than places, and they are
// whole (and below 10^15 when fixed is the shorter form).
char* putFixed(char* out, const Decimal& d, float value) {
    const int length = digitCount(d.digits);
    if (d.exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        return putDigits(putZeros(out, -d.exponent - 1), d.digits);
    }
    if (length <= d.exponent + 1) {
        return putDigits(out, static_cast<std::uint64_t>(value));
    }
    char digits[20];
    putDigits(digits, d.digits);
    const auto whole = static_cast<std::size_t>(d.exponent + 1);
    std::memcpy(out, digits, whole);
    out += whole;
    *out++ = '.';
    std::memcpy(out, digits + whole, static_cast<std::size_t>(length) - whole);
    return out + (static_cast<std::size_t>(length) - whole);
}

int fixedLength(const Decimal& d) {
    const int length = digitCount(d.digits);
    if (d.exponent < 0) {
        return length + 1 - d.exponent;
    }
    return length <= d.exponent + 1 ? d.exponent + 1 : length + 1;
}

int scientificLength(const Decimal& d) {
    const int length = digitCount(d.digits);
    const int e = std::abs(d.exponent);
    return length + (length > 1 ? 1 : 0) + 2 + (e < 100 ? 2 : 3);
}

char* put(char* out, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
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
    const Decimal d = shortest(value);
    return fixedLength(d) <= scientificLength(d) ? putFixed(out, d, value) : putScientific(out, d);
}

} // namespace kwo_import
