/*
 * Asks the system for the running program's path and hands back an empty path when it cannot say.
 */
#include "program_path.hpp"

#if defined(_WIN32)
#include <windows.h>

#include <string>
#endif

namespace kwo_files {

#if defined(_WIN32)

std::filesystem::path executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) {
            return {};
        }
        // A result equal to size means the path was cut: 260 characters grow to 520, then 1040,
        // until it fits.
        if (length < size) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

#else

std::filesystem::path executablePath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

#endif

} // namespace kwo_files
