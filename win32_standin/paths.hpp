// Path helpers shared by the stand-in's file services.
#pragma once

#include <string>

namespace kwo_win32 {

std::string toLinuxSeparators(const char* path);
std::string toWindowsSeparators(const std::string& path);
bool equalIgnoringCase(const std::string& a, const std::string& b);

// GetModuleFileNameA's answer: the path with backslashes into fileName. A
// buffer too short gets the path cut and terminated, and the result is size,
// as on Windows.
unsigned long copyModuleFileName(const std::string& path, char* fileName, unsigned long size);

} // namespace kwo_win32
