// A float as std::to_chars(first, last, value) writes it, for C++ libraries
// without a float to_chars (emscripten's libc++; the native builds use the
// library's, and a test holds this one to it): the fewest
// significant digits that read back as the same float (of those, the
// nearest, an even last digit on a tie), in fixed notation or scientific
// ("1e+10", "1e-05"), whichever is shorter, fixed on a tie.
#pragma once

namespace kwo_import {

// Writes at most 16 characters at `out`; returns the end.
char* putShortestFloat(char* out, float value);

} // namespace kwo_import
