// Text quoted from a model file or from a library that read one, made safe
// to print: a file can hold escape sequences that a terminal would act on,
// bytes that are not text, and lines of any length.
#pragma once

#include "files/printable_text.hpp"

#include <string>
#include <string_view>

namespace kwo_import {

using kwo_files::kQuotedCharacters;

// Control characters (C0, DEL and C1) become "?", a tab or a line break a
// space, a byte that is not UTF-8 "\xNN"; past about 200 characters the
// middle gives way to "…" (kwo_files::printableText).
std::string cleanText(std::string_view text);

} // namespace kwo_import
