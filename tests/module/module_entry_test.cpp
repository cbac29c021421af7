// The module as a host meets it: a file loaded with LoadLibraryA, its export
// found by name, the instances its factory makes, and the folder it records
// for its models.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

using namespace effect_test;

TEST(ModuleEntry, TheExportIsFoundByNameAndHandsOverIdentifierAndFactory) {
    const kwo_client::Module& staged = module();
    ASSERT_NE(staged.handle(), nullptr) << "LoadLibraryA failed";
    ASSERT_TRUE(staged.ok());
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(staged.handle(), "_KWO_ORX_RetrFunc")),
              reinterpret_cast<void*>(staged.entry()));
    EXPECT_EQ(staged.entryResult(), 1);
    EXPECT_STREQ(staged.identifier(), "Zorbix 3DORX v1");

    // Every call hands over the same; either pointer may be left out.
    const char* identifier = nullptr;
    kwo_client::CreateEffect create = nullptr;
    EXPECT_EQ(staged.entry()(staged.handle(), &identifier, &create), 1);
    EXPECT_EQ(identifier, staged.identifier());
    EXPECT_EQ(create, staged.create());
    EXPECT_EQ(staged.entry()(staged.handle(), nullptr, nullptr), 1);
}

TEST(ModuleEntry, TheDescriptionGoesIntoTheBufferAndMakesNoInstance) {
    char buffer[32];
    std::memset(buffer, 0x7F, sizeof buffer);
    EXPECT_EQ(module().create()(buffer), nullptr);
    EXPECT_EQ(std::memcmp(buffer, "Render ORX / 3D", 16), 0) << "15 characters and the terminator";
    EXPECT_EQ(buffer[16], 0x7F) << "nothing written past the terminator";
    EXPECT_EQ(module().description(), "Render ORX / 3D");
}

TEST(ModuleEntry, EveryCreationGivesANewInstanceThatDescribesItself) {
    std::set<void*> seen;
    std::vector<kwo_client::Effect> effects;
    for (int i = 0; i < 4; ++i) {
        effects.push_back(module().newEffect());
        ASSERT_NE(effects.back().instance(), nullptr);
        seen.insert(effects.back().instance());
        EXPECT_STREQ(effects.back().describe(), "Render ORX / 3D");
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(effects[0].describe(), effects[1].describe()) << "one static text";
}

TEST(ModuleEntry, TheModelFolderIsTheOneTheModuleWasLoadedFrom) {
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(module().handle(), path, sizeof path), 0u);
    std::string expected = (moduleFolder() / "3d.orx").string();
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(std::string(path), expected) << "the staged file's path, a link's own on Linux";

    // A model only the staging folder has loads without a warning; the
    // build's own module folder does not have it.
    writeModel("ONLYHERE.ASC", sampleModel("steps"));
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(ORX_MODULE_PATH).parent_path() /
                                         "ONLYHERE.ASC"));
    kwo_client::Effect effect = module().newEffect();
    shownBoxes();
    restore(effect, settingsBlock(1, 0x00FF00, "ONLYHERE.ASC"));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("steps"), 80, 60, 1, 0x00FF00));
}

} // namespace
