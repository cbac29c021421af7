// Opening a model file as Windows does: backslash separators, any letter
// case, and a folder is not a file.
#include "module/text_file.hpp"

#include "win32_standin/standin.hpp"

#include <sys/stat.h>

namespace orx_module {

std::FILE* openTextFile(const char* path) {
    const std::string resolved = kwo_win32::linuxPath(path);
    struct stat info;
    if (::stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return nullptr;
    }
    return std::fopen(resolved.c_str(), "r");
}

} // namespace orx_module
