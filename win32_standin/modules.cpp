// Loading modules and naming them. A module's file name is the path it was
// loaded from, made absolute but with links left as they are (a host may load
// a module through a link in a staging folder), written with backslashes.
// Any shared object of the process has one, whoever loaded it: a host may
// load the module with dlopen and hand over that handle.
#include "win32_standin/paths.hpp"
#include "win32_standin/windows_subset.hpp"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

// The names the loader knows its objects by, as they were loaded.
std::vector<std::string> loadedObjectNames() {
    std::vector<std::string> names;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            }
            return 0;
        },
        &names);
    return names;
}

// A name loaded as a relative path is relative to the folder that was current
// then; the loader keeps that folder as the object's origin.
std::string pathOfLoadedObject(void* handle, const std::string& name) {
    if (name[0] == '/') {
        return name;
    }
    if (name.find('/') == std::string::npos) {
        return std::string(); // not a file, such as the kernel's vDSO
    }
    // The folder current then joined with the name's own folder: two paths long at most.
    std::vector<char> origin(2 * PATH_MAX + 2, '\0');
    if (::dlinfo(handle, RTLD_DI_ORIGIN, origin.data()) != 0) {
        return std::string();
    }
    std::string folder = origin.data();
    if (folder.size() >= 2 && folder.compare(folder.size() - 2, 2, "/.") == 0) {
        folder.resize(folder.size() - 2);
    }
    return folder + name.substr(name.rfind('/'));
}

// The file of a shared object that the stand-in did not load. The handle is
// compared with those the loader gives for each loaded name, so a handle that
// names nothing is never looked into.
std::string foreignModulePath(void* handle) {
    void* program = ::dlopen(nullptr, RTLD_LAZY);
    if (program != nullptr) {
        ::dlclose(program);
        if (program == handle) {
            return executablePath();
        }
    }
    for (const std::string& name : loadedObjectNames()) {
        // The reference taken here keeps the object loaded while it is asked.
        void* loaded = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (loaded == nullptr) {
            continue;
        }
        std::string path = loaded == handle ? pathOfLoadedObject(loaded, name) : std::string();
        ::dlclose(loaded);
        if (loaded == handle) {
            return path;
        }
    }
    return std::string();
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
        std::unique_lock<std::mutex> guard(registryLock);
        auto found = registry().find(module);
        if (found != registry().end()) {
            path = found->second.path;
        } else {
            guard.unlock();
            path = foreignModulePath(module);
        }
    }
    if (path.empty()) {
        fileName[0] = '\0';
        return 0;
    }
    return static_cast<DWORD>(kwo_win32::copyModuleFileName(path, fileName, size));
}

} // extern "C"
