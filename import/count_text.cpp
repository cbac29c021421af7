/*
 * Formats counts as text, inserting commas from the right end.
 */
#include "count_text.hpp"

namespace kwo_import {

std::string grouped(long long n) {
    std::string digits = std::to_string(n);
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    // "-1234": first is 1, at goes from 5 to 2, giving "-1,234"; "-123" stays whole.
    for (std::size_t at = digits.size(); at > first + 3;) {
        at -= 3;
        digits.insert(at, ",");
    }
    return digits;
}

std::string counted(long long n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

} // namespace kwo_import
