// Text from outside (a model file's words, a library's message, a name)
// made safe to print: a file can hold escape sequences a terminal would act
// on, bytes that are not text, or a line of many megabytes.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace kwo_files {

inline constexpr std::size_t kWholeText = std::numeric_limits<std::size_t>::max();
// About as much of a quote as a message holds: a line of a terminal and a half.
inline constexpr std::size_t kQuotedCharacters = 200;

// Control characters (C0, DEL and C1) become "?", a tab or a line break a
// space, and a byte that is not part of a UTF-8 character shows as "\xNN".
// Of more than `most` characters shown, the first four fifths and the last
// fifth are kept with "…" between them (a name keeps its end, a file's words
// their start).
std::string printableText(std::string_view text, std::size_t most = kWholeText);

} // namespace kwo_files
