/*
 * Opens the path as given in text mode, where the runtime turns CR LF into a single newline; null
 * when opening fails.
 */
#include "module/text_file.hpp"

namespace orx_module {

std::FILE* openTextFile(const char* path) {
    return std::fopen(path, "rt");
}

} // namespace orx_module
