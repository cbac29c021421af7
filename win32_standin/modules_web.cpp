// Loading modules where the program cannot load shared objects: every module
// is linked into it and named by linkModule. A module's file name is the path
// it was first loaded from, made absolute, written with backslashes, so the
// module's folder is the folder of that path, as on disk.
#include "win32_standin/linked_modules.hpp"
#include "win32_standin/paths.hpp"
#include "win32_standin/standin.hpp"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct LinkedModule {
    std::vector<kwo_win32::LinkedExport> exports;
    std::string path;
    int loads = 0;
};

// The program has no file of its own here; this is the name it goes by.
constexpr char kProgramPath[] = "/page";

std::mutex registryLock;
// Keyed by the file name in upper case; entries live as long as the program.
std::map<std::string, std::unique_ptr<LinkedModule>>& registry() {
    static std::map<std::string, std::unique_ptr<LinkedModule>> modules;
    return modules;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return path;
    }
    const std::string folder = cwd;
    const std::string relative = path.rfind("./", 0) == 0 ? path.substr(2) : path;
    return folder + (folder.back() == '/' ? "" : "/") + relative;
}

LinkedModule* findLoaded(HMODULE module) {
    for (auto& entry : registry()) {
        if (reinterpret_cast<HMODULE>(entry.second.get()) == module && entry.second->loads > 0) {
            return entry.second.get();
        }
    }
    return nullptr;
}

} // namespace

namespace kwo_win32 {

void linkModule(const std::string& fileName, std::vector<LinkedExport> exports) {
    std::lock_guard<std::mutex> guard(registryLock);
    auto module = std::make_unique<LinkedModule>();
    module->exports = std::move(exports);
    registry()[kwo_win32::upperCaseText(fileName)] = std::move(module);
}

} // namespace kwo_win32

extern "C" {

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (fileName == nullptr) {
        return nullptr;
    }
    const std::string path = kwo_win32::toLinuxSeparators(fileName);
    const std::size_t cut = path.rfind('/');
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::lock_guard<std::mutex> guard(registryLock);
    auto found = registry().find(kwo_win32::upperCaseText(name));
    if (found == registry().end()) {
        return nullptr;
    }
    LinkedModule& module = *found->second;
    if (module.loads++ == 0) {
        module.path = absolutePath(path);
    }
    return reinterpret_cast<HMODULE>(&module);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module == nullptr || procName == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(registryLock);
    const LinkedModule* loaded = findLoaded(module);
    if (loaded == nullptr) {
        return nullptr;
    }
    for (const kwo_win32::LinkedExport& entry : loaded->exports) {
        if (entry.name == procName) {
            return entry.address;
        }
    }
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::mutex> guard(registryLock);
    LinkedModule* loaded = findLoaded(module);
    if (loaded == nullptr) {
        return 0;
    }
    --loaded->loads;
    return 1;
}

// Windows' rule for a short buffer: the name is cut to size - 1 characters,
// terminated, and the result is size.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if (fileName == nullptr || size == 0) {
        return 0;
    }
    std::string path;
    {
        std::lock_guard<std::mutex> guard(registryLock);
        const LinkedModule* loaded = module != nullptr ? findLoaded(module) : nullptr;
        if (module != nullptr && loaded == nullptr) {
            fileName[0] = '\0';
            return 0;
        }
        path = loaded != nullptr ? loaded->path : kProgramPath;
    }
    return static_cast<DWORD>(kwo_win32::copyModuleFileName(path, fileName, size));
}

} // extern "C"
