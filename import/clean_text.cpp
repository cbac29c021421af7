/*
 * Copies the text byte by byte, looking one byte ahead to catch control characters that UTF-8
 * spells in two bytes.
 */
#include "clean_text.hpp"

namespace kwo_import {

std::string cleanText(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == '\t' || c == '\n' || c == '\r') {
            clean += ' ';
        } else if (c < 0x20 || c == 0x7F) {
            clean += '?';
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            clean += '?'; // U+0080 to U+009F, which some terminals take as controls
            // The pair gives a single '?'; its second byte, if kept, would be left as malformed
            // UTF-8.
            ++i;
        } else {
            clean += static_cast<char>(c);
        }
    }
    return clean;
}

} // namespace kwo_import
