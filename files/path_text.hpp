// Paths held as std::filesystem::path and spoken as UTF-8 text. On Windows a
// path is UTF-16 inside and every file is opened through the wide calls, so
// a name outside the system's code page opens too; narrow text never goes
// through path::string(), which converts by the C locale there.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kwo_files {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Text with its ASCII letters in lower case: file names and extensions
// compared without regard to letter case.
inline std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

inline std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The extension that tells a file's format, in lower case with its dot:
// ".obj" for "Teapot.OBJ"; empty for a name without one or ending in a dot.
inline std::string lowerExtension(const std::filesystem::path& file) {
    const std::string extension = lowerCase(utf8Of(file.extension()));
    return extension == "." ? std::string() : extension;
}

// Whether a name matches a pattern of '*' (any run of characters) and '?'
// (one character of UTF-8 text), the rest matched byte for byte: Windows'
// file patterns, compared in whatever letter case both are given in.
inline bool matchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) {
        return name.empty();
    }
    if (pattern.front() == '*') {
        for (std::size_t skipped = 0;; ++skipped) {
            if (matchesPattern(name.substr(skipped), pattern.substr(1))) {
                return true;
            }
            if (skipped == name.size()) {
                return false;
            }
        }
    }
    if (name.empty()) {
        return false;
    }
    if (pattern.front() == '?') {
        std::size_t length = 1;
        while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
            ++length;
        }
        return matchesPattern(name.substr(length), pattern.substr(1));
    }
    return name.front() == pattern.front() && matchesPattern(name.substr(1), pattern.substr(1));
}

// std::fopen with a path: _wfopen on Windows.
inline std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
#if defined(_WIN32)
    std::wstring wideMode;
    for (const char* c = mode; *c != '\0'; ++c) {
        wideMode.push_back(static_cast<wchar_t>(*c));
    }
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

} // namespace kwo_files
