// Counts as the import reports them: "1,234,567 faces".
#pragma once

#include <string>

namespace kwo_import {

// Digits in groups of three: "69,451".
std::string grouped(long long n);

// "1 mesh", "2 meshes".
std::string counted(long long n, const char* one, const char* many);

} // namespace kwo_import
