// Opening a model file for reading in text mode, the platform's way.
#pragma once

#include <cstdio>

namespace orx_module {

std::FILE* openTextFile(const char* path);

} // namespace orx_module
