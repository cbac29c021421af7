/*
 * Reads a float from a character range that needs no terminator, answering in the std::from_chars
 * manner: where reading stopped and an error code. readFloatText picks at compile time between
 * std::from_chars and parseFloatText, which takes over on libc++ below 17. There the special words
 * are tried first, then matchDecimal finds how far the number reaches, and only that stretch goes
 * to strtof.
 */
#include "scene/float_text.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace {

bool isDigit(const char* p, const char* last) {
    return p < last && *p >= '0' && *p <= '9';
}

// Case-insensitive match of `word` at p; the end of the match, or null.
const char* matchWord(const char* p, const char* last, const char* word) {
    // `word` must be lower case, as only the text is folded.
    for (; *word != '\0'; ++word, ++p) {
        if (p == last || std::tolower(static_cast<unsigned char>(*p)) != *word) {
            return nullptr;
        }
    }
    return p;
}

// "inf", "infinity", "nan" or "nan(" letters, digits, '_' ")"; null for none.
const char* matchSpecial(const char* p, const char* last, float& value, bool negative) {
    if (const char* end = matchWord(p, last, "inf")) {
        // A partial tail is left unread: "infin" gives infinity and stops before the second i.
        const char* longer = matchWord(end, last, "inity");
        value = negative ? -HUGE_VALF : HUGE_VALF;
        return longer != nullptr ? longer : end;
    }
    const char* end = matchWord(p, last, "nan");
    if (end == nullptr) {
        return nullptr;
    }
    value = negative ? -std::nanf("") : std::nanf("");
    if (end < last && *end == '(') {
        const char* q = end + 1;
        while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) != 0 || *q == '_')) {
            ++q;
        }
        // Without the closing bracket only the three letters count: "nan(x" ends before the
        // bracket.
        if (q < last && *q == ')') {
            return q + 1;
        }
    }
    return end;
}

// The end of digits [ '.' digits ] [ exponent ], with at least one digit in
// the mantissa; null for none. `nonzero` tells whether a mantissa digit is.
const char* matchDecimal(const char* p, const char* last, bool& nonzero) {
    int digits = 0;
    nonzero = false;
    for (; isDigit(p, last); ++p, ++digits) {
        nonzero = nonzero || *p != '0';
    }
    if (p < last && *p == '.') {
        for (++p; isDigit(p, last); ++p, ++digits) {
            nonzero = nonzero || *p != '0';
        }
    }
    if (digits == 0) {
        return nullptr;
    }
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) {
            ++q;
        }
        // An exponent mark with no digit after it stays unread: "1e+" ends after the 1.
        if (isDigit(q, last)) {
            while (isDigit(q, last)) {
                ++q;
            }
            p = q;
        }
    }
    return p;
}

} // namespace

std::from_chars_result parseFloatText(const char* first, const char* last, float& value) {
    const bool negative = first < last && *first == '-';
    const char* start = negative ? first + 1 : first;
    if (const char* end = matchSpecial(start, last, value, negative)) {
        return {end, std::errc{}};
    }
    bool nonzero = false;
    const char* end = matchDecimal(start, last, nonzero);
    if (end == nullptr) {
        return {first, std::errc::invalid_argument};
    }
    // strtof needs a terminator, and the copy also holds it to the matched stretch: of "0x10" it
    // sees only "0".
    const std::string text(first, end);
    const float parsed = std::strtof(text.c_str(), nullptr);
    // A zero from nonzero digits is an underflow, so "1e-60" is out of range while "0e5" is a
    // plain 0. `value` is left untouched on this path.
    if (std::isinf(parsed) || (parsed == 0.0f && nonzero)) {
        return {end, std::errc::result_out_of_range};
    }
    value = parsed;
    return {end, std::errc{}};
}

std::from_chars_result readFloatText(const char* first, const char* last, float& value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
    return parseFloatText(first, last, value);
#else
    return std::from_chars(first, last, value);
#endif
}
