// The texts of the model folder: the module's path cut to its folder, the
// names that are model names, and model paths joined only when they fit.
#include "module/model_paths.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ModelFolder, IsCutBehindTheLastBackslash) {
    struct Case {
        const char* path;
        const char* folder;
    } const cases[] = {
        {"D:\\A\\B\\3d.orx", "D:\\A\\B\\"},
        {"\\\\server\\share\\3d.orx", "\\\\server\\share\\"},
        {"C:\\3d.orx", "C:\\"},
        {"3d.orx", "3"},
        {"\\3d.orx", "\\"},
        {"D:\\A\\", "D:\\A\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[260] = {};
        std::strcpy(buffer, c.path);
        orx_module::cutToFolder(buffer);
        EXPECT_STREQ(buffer, c.folder) << c.path;
    }
}

TEST(ModelFolder, OnlyPlainFileNamesAreModelNames) {
    struct Case {
        const char* name;
        bool plain;
    } const cases[] = {
        {"CUBE.ASC", true},
        {"city.asc", true},
        {"A..B.ASC", true},
        {".hidden.asc", true},
        {"COM10.ASC", true},
        {"CONSOLE.ASC", true},
        {"", false},
        {"../CUBE.ASC", false},
        {"..\\CUBE.ASC", false},
        {"sub/CUBE.ASC", false},
        {"sub\\CUBE.ASC", false},
        {"C:CUBE.ASC", false},
        {"C:\\CUBE.ASC", false},
        {"\\\\host\\CUBE.ASC", false},
        {"CUBE.ASC:stream", false},
        {"..", false},
        {".", false},
        {"...", false},
        {". .", false},
        {"CON", false},
        {"nul.asc", false},
        {"Aux.Asc", false},
        {"COM1.ASC", false},
        {"lpt9", false},
        {"NUL .ASC", false},
        {"CONIN$", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orx_module::isPlainFileName(c.name), c.plain) << '"' << c.name << '"';
    }
}

// A module that cannot tell its file has an empty folder (or, cut from a path
// without a backslash, its first character): model names alone would be
// paths relative to the current folder, so no path is made.
TEST(ModelFolder, ModelPathsNeedAFolderEndingInABackslash) {
    struct Case {
        const char* folder;
        const char* path; // null: no path
    } const cases[] = {
        {"C:\\M\\", "C:\\M\\CUBE.ASC"},
        {"\\tmp\\m\\", "\\tmp\\m\\CUBE.ASC"},
        {"\\", "\\CUBE.ASC"},
        {"", nullptr},
        {"3", nullptr},
        {"C:\\M", nullptr},
    };
    for (const Case& c : cases) {
        char out[32];
        std::strcpy(out, "untouched");
        EXPECT_EQ(orx_module::isModelFolder(c.folder), c.path != nullptr) << '"' << c.folder << '"';
        EXPECT_EQ(orx_module::joinModelPath(out, sizeof out, c.folder, "CUBE.ASC"),
                  c.path != nullptr)
            << '"' << c.folder << '"';
        EXPECT_STREQ(out, c.path != nullptr ? c.path : "untouched") << '"' << c.folder << '"';
    }
    char out[12];
    EXPECT_FALSE(orx_module::joinModelPath(out, sizeof out, "C:\\M\\", "CUBE.ASC"))
        << "does not fit";
}

TEST(ModelFolder, PathsAreJoinedOnlyWhenTheyFit) {
    char out[16];
    EXPECT_TRUE(orx_module::joinPath(out, sizeof out, "C:\\M\\", "CUBE.ASC"));
    EXPECT_STREQ(out, "C:\\M\\CUBE.ASC");
    const std::string fifteen(15, 'x');
    EXPECT_TRUE(orx_module::joinPath(out, sizeof out, "", fifteen.c_str()));
    std::memset(out, 0x55, sizeof out);
    EXPECT_FALSE(orx_module::joinPath(out, sizeof out, "C:\\", "FIFTEEN_CHARS.A"));
    EXPECT_EQ(out[0], 0x55) << "nothing written when it does not fit";
}

} // namespace
