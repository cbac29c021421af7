// Reading a float from number text with std::from_chars's grammar
// (chars_format::general) and its rounding to nearest: an optional '-', then
// "inf", "infinity", "nan", "nan(...)" in any case, or digits with an
// optional point and an optional exponent. A finite text beyond float's
// range, or a nonzero one that rounds to zero, is out of range and leaves the
// value as it was.
#pragma once

#include <charconv>
#include <version>

// The reading the model reader uses: the C++ library's where it has a float
// from_chars, otherwise parseFloatText.
std::from_chars_result readFloatText(const char* first, const char* last, float& value);

// The same reading built from strtof, for C++ libraries without a float
// from_chars (libc++ before 17, as in emscripten). The text is rounded by
// strtof in the "C" locale's number format.
std::from_chars_result parseFloatText(const char* first, const char* last, float& value);
