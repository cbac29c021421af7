// The module's entry as the host calls it, and the texts of the model folder.
#include "host/model_paths.hpp"
#include "tests/host/staged_module.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

using namespace host_test;

// Looks at the module from outside first, through its entry, its create function and the instances
// that come from it, then calls the path functions directly with plain strings. Together these
// show the way to a model file: the module's path is cut to its folder, the folder must end in a
// backslash, the name must be a plain file name, and the two are joined only if they fit. The
// functions that write take the caller's buffer, so tests fill it beforehand to see that a refusal
// leaves it alone.
TEST(ModuleEntry, HandsOverIdentifierAndFactoryOnEveryCall) {
    const kwo::Module& staged = module();
    ASSERT_TRUE(staged.ok());
    EXPECT_EQ(staged.entryResult(), 1);
    EXPECT_STREQ(staged.identifier(), "Zorbix 3DORX v1");

    const char* identifier = nullptr;
    kwo::CreateEffect create = nullptr;
    EXPECT_EQ(staged.entry()(staged.handle(), &identifier, &create), 1);
    // Compares addresses, not texts: a second call must hand out the same string and the same
    // function.
    EXPECT_EQ(identifier, staged.identifier());
    EXPECT_EQ(create, staged.create());
}

TEST(ModuleEntry, DescriptionGoesIntoTheBufferAndMakesNoInstance) {
    char buffer[32];
    // The filler makes a write past the terminator visible at buffer[16].
    std::memset(buffer, 0x7F, sizeof buffer);
    // With a buffer the call only describes, so null is the expected result here and not a failed
    // creation.
    EXPECT_EQ(module().create()(buffer), nullptr);
    EXPECT_EQ(std::memcmp(buffer, "Render ORX / 3D", 16), 0) << "15 characters and the terminator";
    EXPECT_EQ(buffer[16], 0x7F) << "nothing written past the terminator";
}

TEST(ModuleEntry, EveryCreationGivesANewInstanceThatDescribesItself) {
    std::set<void*> seen;
    // Keeps all four instances alive; if each were destroyed before the next creation, an address
    // could be used again and the set would hold fewer than four.
    std::vector<kwo::Effect> effects;
    for (int i = 0; i < 4; ++i) {
        effects.push_back(module().newEffect());
        ASSERT_NE(effects.back().instance(), nullptr);
        seen.insert(effects.back().instance());
        EXPECT_STREQ(effects.back().describe(), "Render ORX / 3D");
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(effects[0].describe(), effects[1].describe()) << "one static text";
}

TEST(ModuleEntry, TheModuleFolderIsTheOneItWasLoadedFrom) {
    writeModel("FOLDER.ASC", sampleModel("cube"));
    kwo::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "FOLDER.ASC"));
    // A model not found in the module's folder would have shown the warning, so no box and some
    // drawn pixels together prove the folder.
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_GT(drawnPixels(renderPasses(effect, 64, 48, 1)), 0);

    char path[260];
    ASSERT_GT(GetModuleFileNameA(module().handle(), path, sizeof path), 0u);
    std::string expected = (moduleFolder() / "3d.orx").string();
    // The module reports its path in Windows form, so the expected one is changed to backslashes.
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(std::string(path), expected) << "the link's path, not the file it points to";
}

// A module whose folder leaves no room for "*.ASC" in the 260-byte search
// pattern, and whose model paths can outgrow 511 characters: its folder
// still works for short names, the panel's list stays empty, and a long name
// is a missing file.
TEST(ModuleEntry, AModuleInAFolderNearThePathLimit) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("orx-deep-" + std::to_string(::getpid()));
    // 256 characters of folder with its separator: too long for the pattern,
    // short enough that the cut module path still ends in it.
    while (folder.string().size() < 255) {
        // Each step adds a separator and at most 60 letters, the last one just what is left: at
        // 200 characters it adds 1 + 54 and lands on 255.
        folder /= std::string(std::min<std::size_t>(60, 255 - folder.string().size() - 1), 'd');
    }
    // The separator makes 256, and "*.ASC" with its terminator 262, more than the 260 of the
    // pattern.
    ASSERT_EQ(folder.string().size(), 255u);
    fs::create_directories(folder);
    fs::copy_file(ORX_MODULE_PATH, folder / "3d.orx");
    fs::copy_file(fs::path(ORX_SOURCE_DIR) / "models" / "cube.asc", folder / "C.ASC");
    {
        // Locals end in reverse order, the effect before the module whose code it runs, and both
        // before the folder is removed.
        kwo::Module deep((folder / "3d.orx").string());
        ASSERT_TRUE(deep.ok());
        kwo::Effect effect = deep.newEffect();
        restore(effect, settingsBlock(1, 0x00FF00, "C.ASC"));
        EXPECT_TRUE(shownBoxes().empty());
        EXPECT_GT(drawnPixels(renderPasses(effect, 80, 60, 1)), 0);

        HWND panel = effect.openConfigPanel(deep.handle(), kwo_win32::createHostWindow());
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(kwo_win32::listEntries(panel, 1001).empty());
        DestroyWindow(panel);

        // 256 + 258 characters make a path of 514, beyond 511.
        restore(effect, settingsBlock(1, 0x00FF00, std::string(258, 'L')));
        const auto boxes = shownBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Warning");
    }
    std::error_code ignored;
    fs::remove_all(fs::temp_directory_path() / ("orx-deep-" + std::to_string(::getpid())), ignored);
}

// The backslash itself stays. A path without one keeps its first character, and that "3" is
// refused as a folder by the test of model paths below.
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
        cutToFolder(buffer);
        EXPECT_STREQ(buffer, c.folder) << c.path;
    }
}

// The allowed names include near misses: dots inside a name, and COM10 and CONSOLE, which merely
// begin like devices. Windows reserves device names in any case and also with an extension, so
// "nul.asc" is refused like "CON".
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
        EXPECT_EQ(isPlainFileName(c.name), c.plain) << '"' << c.name << '"';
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
        // Shows in the refused cases that the buffer was not written.
        std::strcpy(out, "untouched");
        EXPECT_EQ(isModelFolder(c.folder), c.path != nullptr) << '"' << c.folder << '"';
        EXPECT_EQ(joinModelPath(out, sizeof out, c.folder, "CUBE.ASC"), c.path != nullptr)
            << '"' << c.folder << '"';
        EXPECT_STREQ(out, c.path != nullptr ? c.path : "untouched") << '"' << c.folder << '"';
    }
    // 5 + 8 characters and the terminator need 14 bytes, and there are 12.
    char out[12];
    EXPECT_FALSE(joinModelPath(out, sizeof out, "C:\\M\\", "CUBE.ASC")) << "does not fit";
}

TEST(ModelFolder, PathsAreJoinedOnlyWhenTheyFit) {
    char out[16];
    EXPECT_TRUE(joinPath(out, sizeof out, "C:\\M\\", "CUBE.ASC"));
    EXPECT_STREQ(out, "C:\\M\\CUBE.ASC");
    const std::string fifteen(15, 'x');
    // Exactly full: 15 characters and the terminator in 16 bytes. Unlike joinModelPath, joinPath
    // accepts an empty folder.
    EXPECT_TRUE(joinPath(out, sizeof out, "", fifteen.c_str()));
    std::memset(out, 0x55, sizeof out);
    // 3 + 15 characters and the terminator would need 19 bytes.
    EXPECT_FALSE(joinPath(out, sizeof out, "C:\\", "FIFTEEN_CHARS.A"));
    EXPECT_EQ(out[0], 0x55) << "nothing written when it does not fit";
}

} // namespace
