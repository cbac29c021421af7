// Path helpers shared by the stand-in's file services.
#pragma once

#include <string>

namespace kwo_win32 {

// A letter as the system compares names and an upper-case list (CBS_UPPERCASE)
// shows it: the ASCII letters in upper case, every other byte as it is. The
// stand-in's one rule of letter case.
inline char upperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string toLinuxSeparators(const char* path);
std::string toWindowsSeparators(const std::string& path);
bool equalIgnoringCase(const std::string& a, const std::string& b);

// GetModuleFileNameA's answer: the path with backslashes into fileName. A
// buffer too short gets the path cut and terminated, and the result is size,
// as on Windows.
unsigned long copyModuleFileName(const std::string& path, char* fileName, unsigned long size);

} // namespace kwo_win32
