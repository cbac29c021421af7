// Text quoted from a model file or from a library that read one, made safe
// to print: a file can hold escape sequences that a terminal would act on.
#pragma once

#include <string>

namespace kwo_import {

// Control characters (C0, DEL and the C1 range of UTF-8) become "?"; a tab
// and a line break become a space. Other bytes are kept.
std::string cleanText(const std::string& text);

} // namespace kwo_import
