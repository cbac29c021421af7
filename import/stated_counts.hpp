// Counts that a file's header states, held against the file's size before
// any of assimp's readers sees them: a reader that believes a 45-byte file
// holding 10^9 faces sets out to allocate them. Binary STL, OFF and GLB say
// how much follows; the least that much can take is known. (The import's own
// PLY reader checks every count as it reads.)
#pragma once

#include <filesystem>

namespace kwo_import {

// Throws ImportFailure, with the count and the size, when the header of the
// file states more than the file can hold. Files of other formats, and
// headers it cannot make out, pass: their readers say what is wrong.
void checkStatedCounts(const std::filesystem::path& file, const std::string& extension);

} // namespace kwo_import
