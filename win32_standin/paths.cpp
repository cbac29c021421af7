// Windows paths on a Linux file system: backslashes are separators, and a
// file name matches an entry whatever the letter case.
#include "win32_standin/paths.hpp"

#include "files/code_page.hpp"
#include "win32_standin/standin.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kwo_win32 {

std::string toLinuxSeparators(const char* path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string toWindowsSeparators(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

unsigned long copyModuleFileName(const std::string& path, char* fileName, unsigned long size) {
    const std::string windowsPath = toWindowsSeparators(path);
    if (windowsPath.size() < size) {
        std::memcpy(fileName, windowsPath.c_str(), windowsPath.size() + 1);
        return static_cast<unsigned long>(windowsPath.size());
    }
    std::memcpy(fileName, windowsPath.data(), size - 1);
    fileName[size - 1] = '\0';
    return size;
}

// The stand-in's one rule of letter case, as a Windows-1252 system has it:
// what an upper-case list shows and how names match.
std::string upperCaseText(std::string text) {
    return kwo_files::upperCase1252(text);
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return upperCaseText(a) == upperCaseText(b);
}

std::string linuxPath(const char* windowsPath) {
    std::string path = toLinuxSeparators(windowsPath);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        return path;
    }
    const std::size_t cut = path.rfind('/');
    const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return path;
    }
    // Several entries may differ only in case on Linux; the first in byte order wins.
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (equalIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
            best = candidate;
        }
    }
    ::closedir(dir);
    if (best.empty()) {
        return path;
    }
    return cut == std::string::npos ? best : folder + best;
}

} // namespace kwo_win32
