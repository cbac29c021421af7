// Opening a model file for reading in text mode, the platform's way.
#pragma once

#include <cstdio>

std::FILE* openTextFile(const char* path);
