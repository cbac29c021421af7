// Loading modules and naming them. A module's file name is the path it was
// loaded from, made absolute but with links left as they are (a host may load
// a module through a link in a staging folder), written with backslashes.
#include "host/linux_win32/paths.hpp"
#include "host/linux_win32/windows_subset.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct LoadedModule {
    std::string path;
    int loads = 0;
};

std::mutex registryLock;
std::map<void*, LoadedModule>& registry() {
    static std::map<void*, LoadedModule> modules;
    return modules;
}

std::string absolutePath(const char* path) {
    if (path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return path;
    }
    std::string out = cwd;
    if (std::strncmp(path, "./", 2) == 0) {
        path += 2;
    }
    return out + "/" + path;
}

std::string executablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

extern "C" {

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (fileName == nullptr) {
        return nullptr;
    }
    const std::string linuxPath = kwo_win32::toLinuxSeparators(fileName);
    void* handle = ::dlopen(linuxPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(registryLock);
    LoadedModule& module = registry()[handle];
    if (module.loads++ == 0) {
        module.path = absolutePath(linuxPath.c_str());
    }
    return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module == nullptr || procName == nullptr) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(registryLock);
        if (registry().count(module) == 0) {
            return nullptr;
        }
    }
    return reinterpret_cast<FARPROC>(::dlsym(module, procName));
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::mutex> guard(registryLock);
    auto found = registry().find(module);
    if (found == registry().end()) {
        return 0;
    }
    if (--found->second.loads == 0) {
        registry().erase(found);
    }
    ::dlclose(module);
    return 1;
}

// Windows' rule for a short buffer: the name is cut to size - 1 characters,
// terminated, and the result is size.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if (fileName == nullptr || size == 0) {
        return 0;
    }
    std::string path;
    if (module == nullptr) {
        path = executablePath();
    } else {
        std::lock_guard<std::mutex> guard(registryLock);
        auto found = registry().find(module);
        if (found == registry().end()) {
            fileName[0] = '\0';
            return 0;
        }
        path = found->second.path;
    }
    path = kwo_win32::toWindowsSeparators(path);
    if (path.size() < size) {
        std::memcpy(fileName, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    return size;
}

} // extern "C"
