// Path helpers shared by the stand-in's file services.
#pragma once

#include <string>

namespace kwo_win32 {

std::string toLinuxSeparators(const char* path);
std::string toWindowsSeparators(const std::string& path);
bool equalIgnoringCase(const std::string& a, const std::string& b);

} // namespace kwo_win32
