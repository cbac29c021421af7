// The page's module loading (win32_standin/modules_web.cpp), built
// natively on its own: a module linked into the program, loaded by the file
// name that ends a path, named by the path it was first loaded from.
#include "win32_standin/linked_modules.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

int entryCalls = 0;
void entry() {
    ++entryCalls;
}
void other() {}

// The module is linked once for the whole suite, so the tests share its load count and its
// recorded path. Each test therefore frees as often as it loads; a load left over would keep its
// path into the next test and make the last FreeLibrary there succeed.
class LinkedModules : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        kwo_win32::linkModule("3d.orx", {{"_KWO_ORX_RetrFunc", &entry}, {"Other", &other}});
    }

    // The buffer starts full of 'x', so a missing terminator shows. It is expected at the returned
    // length, or at size - 1 when the name was cut; a failed call returns 0 and must still leave
    // an empty string.
    static std::string fileName(HMODULE module, DWORD size = MAX_PATH) {
        char buffer[MAX_PATH + 8];
        std::memset(buffer, 'x', sizeof buffer);
        const DWORD length = GetModuleFileNameA(module, buffer, size);
        EXPECT_EQ(buffer[size - 1 < length ? size - 1 : length], '\0') << "terminated";
        return std::string(buffer, std::strlen(buffer));
    }
};

TEST_F(LinkedModules, LoadsByTheFileNameInAnyFolderAndCase) {
    for (const char* path : {"/models/3d.orx", "\\models\\3D.ORX", "C:\\effects\\3d.Orx"}) {
        HMODULE module = LoadLibraryA(path);
        ASSERT_NE(module, nullptr) << path;
        EXPECT_EQ(reinterpret_cast<void (*)()>(GetProcAddress(module, "_KWO_ORX_RetrFunc")), &entry)
            << path;
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST_F(LinkedModules, RefusesWhatIsNotLinked) {
    EXPECT_EQ(LoadLibraryA("/models/other.orx"), nullptr);
    // The whole last component has to match: "3d.orx.bak" only begins with the linked name, and a
    // path ending in a slash has no file name.
    EXPECT_EQ(LoadLibraryA("/models/3d.orx.bak"), nullptr);
    EXPECT_EQ(LoadLibraryA("/models/"), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    HMODULE module = LoadLibraryA("/models/3d.orx");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "_kwo_orx_retrfunc"), nullptr) << "export names keep case";
    EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "Other"), nullptr);
    EXPECT_NE(GetProcAddress(module, "Other"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LinkedModules, NamesThePathOfTheFirstLoadWithBackslashes) {
    HMODULE first = LoadLibraryA("/models/3d.orx");
    HMODULE second = LoadLibraryA("/elsewhere/3D.ORX");
    EXPECT_EQ(first, second) << "one module, loaded twice";
    EXPECT_EQ(fileName(first), "\\models\\3d.orx");
    EXPECT_TRUE(FreeLibrary(second));
    // Two loads need two frees. The first free only lowers the count, and the path of the first
    // load stays.
    EXPECT_EQ(fileName(first), "\\models\\3d.orx") << "still loaded once";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_FALSE(FreeLibrary(first)) << "no longer loaded";
    EXPECT_EQ(GetProcAddress(first, "Other"), nullptr);
    EXPECT_EQ(fileName(first), "");
}

TEST_F(LinkedModules, MakesARelativePathAbsolute) {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    std::string expected = std::string(cwd) + "/models/3d.orx";
    // The leading ".\" drops out, the current folder goes in front, and the slashes turn into
    // backslashes.
    for (char& c : expected) {
        c = c == '/' ? '\\' : c;
    }
    HMODULE module = LoadLibraryA(".\\models\\3d.orx");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(fileName(module), expected);
    EXPECT_TRUE(FreeLibrary(module));
}

// Windows' rule: a short buffer gets size - 1 characters and the result is size.
TEST_F(LinkedModules, CutsTheNameToAShortBuffer) {
    HMODULE module = LoadLibraryA("/models/3d.orx");
    ASSERT_NE(module, nullptr);
    char buffer[8];
    // Seven characters of "\models" and the terminator fill the 8 bytes, so the result is 8, not
    // the full length of 14.
    EXPECT_EQ(GetModuleFileNameA(module, buffer, sizeof buffer), sizeof buffer);
    EXPECT_STREQ(buffer, "\\models");
    EXPECT_EQ(GetModuleFileNameA(module, buffer, 0), 0u);
    EXPECT_EQ(GetModuleFileNameA(module, nullptr, 8), 0u);
    const std::string whole = "\\models\\3d.orx";
    char exact[16];
    // With room for 14 characters and a terminator the result is the length without the
    // terminator.
    EXPECT_EQ(GetModuleFileNameA(module, exact, sizeof exact), whole.size());
    EXPECT_EQ(exact, whole);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LinkedModules, NamesTheProgramWithoutAModule) {
    EXPECT_EQ(fileName(nullptr), "\\page");
}

} // namespace
