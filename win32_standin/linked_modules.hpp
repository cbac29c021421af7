// Modules linked into the program itself, where there is no loading of
// shared objects (the browser): LoadLibraryA then finds a module by the file
// name that ends the path it is given, in any folder, instead of opening a
// file, and GetProcAddress finds its exports by name.
#pragma once

#include "win32_standin/windows_subset.hpp"

#include <string>
#include <vector>

namespace kwo_win32 {

struct LinkedExport {
    std::string name;
    FARPROC address;
};

// Makes the module file `fileName` (matched in any letter case) loadable.
KWO_WIN32_API void linkModule(const std::string& fileName, std::vector<LinkedExport> exports);

} // namespace kwo_win32
