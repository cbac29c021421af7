#include "shortest_float.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// below and above it; the nearer of those that read back.
Shortest shortest(const Expansion& x, float value) {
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
std::string fixed(const Shortest& s, const Expansion& x) {
    const int length = static_cast<int>(s.digits.size());
    if (s.exponent < 0) {
        return "0." + std::string(static_cast<std::size_t>(-s.exponent - 1), '0') + s.digits;
    }
    if (length <= s.exponent + 1) {
        return x.digits.substr(0, static_cast<std::size_t>(x.exponent + 1));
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
    const Expansion x = exactly(value);
    Shortest s = shortest(x, value);
    trim(s);
    const std::string f = fixed(s, x);
    const std::string e = scientific(s);
    return put(out, f.size() <= e.size() ? f : e);
}

} // namespace kwo_import
