// The module's entry as the host calls it, and the texts of the model folder.
#include "host/model_paths.hpp"
#include "tests/host/staged_module.hpp"

#include <cstring>
#include <set>

namespace {

using namespace host_test;

TEST(ModuleEntry, HandsOverIdentifierAndFactoryOnEveryCall) {
    const kwo::Module& staged = module();
    ASSERT_TRUE(staged.ok());
    EXPECT_EQ(staged.entryResult(), 1);
    EXPECT_STREQ(staged.identifier(), "Zorbix 3DORX v1");

    const char* identifier = nullptr;
    kwo::CreateEffect create = nullptr;
    EXPECT_EQ(staged.entry()(staged.handle(), &identifier, &create), 1);
    EXPECT_EQ(identifier, staged.identifier());
    EXPECT_EQ(create, staged.create());
}

TEST(ModuleEntry, DescriptionGoesIntoTheBufferAndMakesNoInstance) {
    char buffer[32];
    std::memset(buffer, 0x7F, sizeof buffer);
    EXPECT_EQ(module().create()(buffer), nullptr);
    EXPECT_EQ(std::memcmp(buffer, "Render ORX / 3D", 16), 0) << "15 characters and the terminator";
    EXPECT_EQ(buffer[16], 0x7F) << "nothing written past the terminator";
}

TEST(ModuleEntry, EveryCreationGivesANewInstanceThatDescribesItself) {
    std::set<void*> seen;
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
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_GT(drawnPixels(renderPasses(effect, 64, 48, 1)), 0);

    char path[260];
    ASSERT_GT(GetModuleFileNameA(module().handle(), path, sizeof path), 0u);
    std::string expected = (moduleFolder() / "3d.orx").string();
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(std::string(path), expected) << "the link's path, not the file it points to";
}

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

TEST(ModelFolder, PathsAreJoinedOnlyWhenTheyFit) {
    char out[16];
    EXPECT_TRUE(joinPath(out, sizeof out, "C:\\M\\", "CUBE.ASC"));
    EXPECT_STREQ(out, "C:\\M\\CUBE.ASC");
    const std::string fifteen(15, 'x');
    EXPECT_TRUE(joinPath(out, sizeof out, "", fifteen.c_str()));
    std::memset(out, 0x55, sizeof out);
    EXPECT_FALSE(joinPath(out, sizeof out, "C:\\", "FIFTEEN_CHARS.A"));
    EXPECT_EQ(out[0], 0x55) << "nothing written when it does not fit";
}

} // namespace
