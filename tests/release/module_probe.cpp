// Loads a 3d.orx from a path in any letters, as a host loads it, and prints
// what it tells of itself: the identifier and description its export hands
// out, and the strings and numbers of its version resource. For a program,
// its version resource and its manifest, as Windows reads them.
//   module_probe.exe PATH\3d.orx
//   module_probe.exe --program PATH\kwo-host.exe
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using CreateEffect = void* (*)(char* description);
using Entry = int (*)(HINSTANCE module, const char** identifier, CreateEffect* create);

// Measures first, then converts. The length -1 makes both calls count the terminator, so the
// string is made one shorter and the second call's final zero lands on the string's own
// terminator: "3d" measures 3 and gives a string of 2. A failed measurement gives 0 and an empty
// string.
std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// False only when the resource can't be read. A missing string is printed as "(missing)" and still
// counts as success, so the output has to be read to notice it.
bool printVersionResource(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::string data(size, '\0');
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, data.data())) {
        std::fprintf(stderr, "module_probe: no version resource\n");
        return false;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The query hands back a pointer into data rather than a copy, so data must outlive each use
    // of fixed and value.
    if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        // Each 32-bit half packs two numbers, the high word first: 0x00010002 prints as 1.2.
        std::printf("FileVersion numbers %u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
    }
    for (const wchar_t* name :
         {L"FileDescription", L"ProductName", L"FileVersion", L"ProductVersion", L"CompanyName",
          L"LegalCopyright", L"OriginalFilename"}) {
        // Only this one language and code page block is searched; strings stored under another
        // would print as missing.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t* value = nullptr;
        const bool found =
            VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length);
        std::printf("%s %s\n", utf8(name).c_str(), found ? utf8(value).c_str() : "(missing)");
    }
    return true;
}

// The program's manifest, resource 1 of type RT_MANIFEST, as its text.
bool printManifest(const wchar_t* path) {
    // Mapped as data, the program's code does not run and its imports are not loaded. The resource
    // pointers below lead into this mapping, so it is released only after the text is written.
    HMODULE image = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found =
        image == nullptr ? nullptr : FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
    HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(image, found);
    const void* text = loaded == nullptr ? nullptr : LockResource(loaded);
    if (text == nullptr) {
        std::fprintf(stderr, "module_probe: no manifest\n");
        if (image != nullptr) {
            FreeLibrary(image);
        }
        return false;
    }
    // A resource carries no terminator, so its length comes from its size and not from a string
    // function.
    std::fwrite(text, 1, SizeofResource(image, found), stdout);
    std::printf("\n");
    FreeLibrary(image);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--program") {
        // Kept in a variable so that a missing version resource does not stop the manifest from
        // being printed; the exit code is 0 only when both were found.
        const bool versioned = printVersionResource(argv[2]);
        return printManifest(argv[2]) && versioned ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: module_probe.exe MODULE | --program PROGRAM\n");
        return 2;
    }
    HMODULE module = LoadLibraryW(argv[1]);
    if (module == nullptr) {
        std::fprintf(stderr, "module_probe: LoadLibraryW failed with error %lu\n", GetLastError());
        return 1;
    }
    auto entry = reinterpret_cast<Entry>(
        reinterpret_cast<void*>(GetProcAddress(module, "_KWO_ORX_RetrFunc")));
    if (entry == nullptr) {
        std::fprintf(stderr, "module_probe: no _KWO_ORX_RetrFunc export\n");
        return 1;
    }
    const char* identifier = nullptr;
    CreateEffect create = nullptr;
    // The call's own result is not looked at; whether both pointers were filled in decides
    // success.
    entry(module, &identifier, &create);
    char description[64] = {};
    if (identifier == nullptr || create == nullptr) {
        std::fprintf(stderr, "module_probe: the export handed out no identifier or factory\n");
        return 1;
    }
    // The description exists only once the factory has run. The identifier is the module's own
    // pointer, so both are printed before the module is freed.
    create(description);
    std::printf("identifier %s\ndescription %s\n", identifier, description);
    const bool versioned = printVersionResource(argv[1]);
    FreeLibrary(module);
    return versioned ? 0 : 1;
}
