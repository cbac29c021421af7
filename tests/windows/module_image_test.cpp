// The module's image as the system loaded it: what it exports and which DLLs
// it needs. A host finds the entry by its plain name, and the module brings
// no compiler runtime DLL along: it needs only what every Windows has.
#include "tests/support/effect_driver.hpp"

#include <algorithm>
#include <cctype>

namespace {

using namespace effect_test;

// A loaded module's handle is the address its image is mapped at, so relative addresses can be
// added to it directly.
const auto* imageBase() {
    return reinterpret_cast<const std::uint8_t*>(module().handle());
}

// The DOS header sits at the very start of the image, and its e_lfanew is the offset from there to
// the NT headers.
const IMAGE_NT_HEADERS32& ntHeaders() {
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(imageBase());
    return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(imageBase() + dos.e_lfanew);
}

// A VirtualAddress of 0 in the returned entry means the image has no such table, so callers test
// it before following it.
const IMAGE_DATA_DIRECTORY& directory(int entry) {
    return ntHeaders().OptionalHeader.DataDirectory[entry];
}

// Takes an address relative to the image base, not an offset in the DLL file; the two can differ
// because sections are mapped at their own alignment.
template <typename T>
const T* at(DWORD rva) {
    return reinterpret_cast<const T*>(imageBase() + rva);
}

std::string lower(std::string text) {
    // Going through unsigned char matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F may become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(ModuleImage, IsA32BitDll) {
    ASSERT_NE(module().handle(), nullptr);
    EXPECT_EQ(reinterpret_cast<const IMAGE_DOS_HEADER*>(imageBase())->e_magic, IMAGE_DOS_SIGNATURE);
    EXPECT_EQ(ntHeaders().Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(ntHeaders().FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_NE(ntHeaders().FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
    EXPECT_EQ(ntHeaders().OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
}

TEST(ModuleImage, ExportsOnlyItsEntryUnderItsPlainName) {
    const IMAGE_DATA_DIRECTORY& exports = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(exports.VirtualAddress, 0u);
    const auto& table = *at<IMAGE_EXPORT_DIRECTORY>(exports.VirtualAddress);
    EXPECT_EQ(table.NumberOfFunctions, 1u) << "no export by ordinal only";
    ASSERT_EQ(table.NumberOfNames, 1u);
    const char* name = at<char>(at<DWORD>(table.AddressOfNames)[0]);
    EXPECT_STREQ(name, "_KWO_ORX_RetrFunc") << "neither decorated nor aliased";
    // The name and ordinal tables run in parallel, and the ordinal is a plain index into the
    // function table, without the export base added. With a single function the only valid index
    // is 0.
    const WORD ordinal = at<WORD>(table.AddressOfNameOrdinals)[0];
    const DWORD function = at<DWORD>(table.AddressOfFunctions)[ordinal];
    EXPECT_EQ(static_cast<const void*>(imageBase() + function),
              reinterpret_cast<const void*>(module().entry()));
    // GetProcAddress compares names exactly, so each of these spellings has to fail.
    for (const char* decorated :
         {"__KWO_ORX_RetrFunc", "_KWO_ORX_RetrFunc@12", "KWO_ORX_RetrFunc"}) {
        EXPECT_EQ(GetProcAddress(module().handle(), decorated), nullptr) << decorated;
    }
}

// The names of the DLLs the image imports from, as written in it.
std::vector<std::string> importedDlls() {
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY& imports = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    // The descriptors end with one whose Name is 0. The directory address is tested first, since
    // with no import table the entry would point at the DOS header.
    for (const auto* entry = at<IMAGE_IMPORT_DESCRIPTOR>(imports.VirtualAddress);
         imports.VirtualAddress != 0 && entry->Name != 0; ++entry) {
        names.push_back(at<char>(entry->Name));
    }
    return names;
}

TEST(ModuleImage, ImportsOnlySystemDlls) {
    const std::vector<std::string> names = importedDlls();
    ASSERT_FALSE(names.empty());
    // Delay-loaded DLLs have a directory of their own and would not appear in the names gathered
    // above.
    EXPECT_EQ(directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u)
        << "nothing loaded later behind the system's back";

    char systemFolder[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryA(systemFolder, sizeof systemFolder), 0u);
    std::vector<std::string> lowered;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // DLL names ignore case on Windows, so they are compared in lower case here and in the
        // search below.
        lowered.push_back(lower(name));
        const std::string& dll = lowered.back();
        EXPECT_FALSE(dll.starts_with("libstdc++") || dll.starts_with("libgcc") ||
                     dll.starts_with("libwinpthread"))
            << "a compiler runtime DLL";
        // Each one is loaded now, and from the system's own folder.
        HMODULE loaded = GetModuleHandleA(name.c_str());
        // GetModuleHandleA loads nothing, so a null here means the DLL is not in the process.
        ASSERT_NE(loaded, nullptr);
        char path[MAX_PATH] = {};
        ASSERT_GT(GetModuleFileNameA(loaded, path, sizeof path), 0u);
        EXPECT_EQ(lower(std::filesystem::path(path).parent_path().string()), lower(systemFolder));
    }
    // The system services the effect and its panel use.
    for (const char* needed : {"kernel32.dll", "user32.dll", "gdi32.dll", "comdlg32.dll"}) {
        EXPECT_NE(std::find(lowered.begin(), lowered.end(), needed), lowered.end()) << needed;
    }
}

} // namespace
