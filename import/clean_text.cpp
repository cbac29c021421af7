/*
 * Hands text to the shared cleaner with the quotation limit fixed.
 */
#include "clean_text.hpp"

namespace kwo_import {

std::string cleanText(std::string_view text) {
    return kwo_files::printableText(text, kQuotedCharacters);
}

} // namespace kwo_import
