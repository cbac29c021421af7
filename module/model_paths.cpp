/*
 * Decides from text alone whether a name may be opened as a model, and builds the path for it;
 * nothing here touches the disk. Joining never judges the name, so a caller has to ask
 * isPlainFileName first. joinModelPath then insists on the folder's closing backslash, which
 * cutToFolder leaves in place when it trims a module path.
 */
#include "module/model_paths.hpp"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace orx_module {

namespace {

// The first length characters of name are word, in any letter case.
bool sameLetters(const char* name, std::size_t length, const char* word) {
    if (std::strlen(word) != length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        // Only name is raised to capitals, so word must be given in capitals. The cast keeps
        // toupper defined for bytes above 127 where char is signed.
        if (std::toupper(static_cast<unsigned char>(name[i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// Windows opens a device for these whatever folder and extension go with them.
bool isDeviceName(const char* name) {
    std::size_t base = 0;
    // The first dot ends the base, not the last: "con.old.asc" is tested as "con".
    while (name[base] != '\0' && name[base] != '.') {
        ++base;
    }
    while (base > 0 && name[base - 1] == ' ') {
        --base; // "NUL .ASC" is the device too
    }
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (sameLetters(name, base, device)) {
            return true;
        }
    }
    // "com1.asc" has base 4 and is refused, while COM0 and COM10 pass as ordinary names.
    return base == 4 && name[3] >= '1' && name[3] <= '9' &&
           (sameLetters(name, 3, "COM") || sameLetters(name, 3, "LPT"));
}

} // namespace

bool isPlainFileName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    bool onlyDotsAndSpaces = true;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\' || *c == ':') {
            return false;
        }
        if (*c != '.' && *c != ' ') {
            onlyDotsAndSpaces = false;
        }
    }
    return !onlyDotsAndSpaces && !isDeviceName(name);
}

bool joinPath(char* out, std::size_t capacity, const char* folder, const char* name) {
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t nameLength = std::strlen(name);
    // The 1 is the terminator: a folder of 5 characters and a name of 5 need a capacity of 11.
    // Nothing is written on refusal.
    if (folderLength + nameLength + 1 > capacity) {
        return false;
    }
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, name, nameLength + 1);
    return true;
}

bool isModelFolder(const char* folder) {
    const std::size_t length = std::strlen(folder);
    return length > 0 && folder[length - 1] == '\\';
}

bool joinModelPath(char* out, std::size_t capacity, const char* folder, const char* name) {
    return isModelFolder(folder) && joinPath(out, capacity, folder, name);
}

void cutToFolder(char* path) {
    std::size_t at = std::strlen(path);
    if (at == 0) {
        return;
    }
    // "C:\M\X.DLL" becomes "C:\M\"; "X.DLL" shrinks to "X", which isModelFolder refuses.
    for (--at; path[at] != '\\' && at > 0; --at) {
        path[at] = '\0';
    }
}

} // namespace orx_module
