// File search over one folder with a Windows wildcard mask ('*' and '?'),
// matched without regard to letter case as Windows matches names.
#include "files/path_text.hpp"
#include "win32_standin/paths.hpp"
#include "win32_standin/standin.hpp"
#include "win32_standin/windows_subset.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct FoundEntry {
    std::string name;
    bool folder;
};

// The matches are collected in full when the search opens, so later changes to the folder do not
// show. next is the index of the entry to hand out next.
struct Search {
    std::vector<FoundEntry> entries;
    std::size_t next = 0;
};

std::mutex searchLock;
// Handles are looked up here before they are dereferenced, so a closed or foreign one is refused.
std::set<Search*> openSearches;

std::vector<FoundEntry> listMatches(const std::string& pattern) {
    const std::size_t cut = pattern.rfind('/');
    const std::string folder = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
    const std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    const std::string upperMask = kwo_win32::upperCaseText(mask);
    std::vector<FoundEntry> found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Names that would not fit cFileName with their closing null are left out; fill relies on
        // this for its copy.
        if (name.size() >= MAX_PATH ||
            !kwo_files::matchesPattern(kwo_win32::upperCaseText(name), upperMask)) {
            continue;
        }
        struct stat info;
        const bool isFolder = ::stat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        found.push_back({name, isFolder});
    }
    ::closedir(dir);
    // readdir promises no order, so sorting by bytes makes the results repeatable.
    std::sort(found.begin(), found.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    return found;
}

void fill(WIN32_FIND_DATAA& data, const FoundEntry& entry) {
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    std::memcpy(data.cFileName, entry.name.c_str(), entry.name.size() + 1);
}

} // namespace

extern "C" {

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (pattern == nullptr || data == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new Search{listMatches(kwo_win32::toLinuxSeparators(pattern)), 0};
    // A folder that cannot be opened and a mask without matches look the same to the caller.
    if (search->entries.empty()) {
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    // No lock is needed yet, because no other thread can know this search before it is registered.
    fill(*data, search->entries[search->next++]);
    std::lock_guard<std::mutex> guard(searchLock);
    openSearches.insert(search);
    return search;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    std::lock_guard<std::mutex> guard(searchLock);
    auto* search = static_cast<Search*>(handle);
    // The lookup must stand before the read of search->next. At the end of the list the search
    // stays open, and the caller still has to close it.
    if (data == nullptr || openSearches.count(search) == 0 ||
        search->next >= search->entries.size()) {
        return 0;
    }
    fill(*data, search->entries[search->next++]);
    return 1;
}

BOOL FindClose(HANDLE handle) {
    std::lock_guard<std::mutex> guard(searchLock);
    auto* search = static_cast<Search*>(handle);
    // Erasing tells whether the handle was open, so a second close returns 0 instead of deleting
    // twice.
    if (openSearches.erase(search) == 0) {
        return 0;
    }
    delete search;
    return 1;
}

} // extern "C"
