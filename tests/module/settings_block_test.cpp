// The settings block the host stores: its bytes, and what every length of
// block restores.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <algorithm>

namespace {

using namespace effect_test;

TEST(SettingsBlock, ANewInstanceSavesEightBytes) {
    kwo_client::Effect effect = module().newEffect();
    // Two 32-bit words, low byte first: enabled 1, then colour 0x0000FF00 as 00 FF 00 00. With no
    // name, nothing follows them.
    EXPECT_EQ(savedSettings(effect), (Block{0x01, 0, 0, 0, 0x00, 0xFF, 0x00, 0x00}));
}

TEST(SettingsBlock, TheNameFollowsWithoutTerminator) {
    writeModel("ABCD.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    // Each colour byte differs, so the byte order shows: 0x00102030 is saved as 30 20 10 00. Eight
    // bytes of words and eight of name make 16.
    restore(effect, settingsBlock(0, 0x00102030, "ABCD.ASC"));
    EXPECT_TRUE(shownBoxes().empty()) << "the named model loads";
    const Block saved = savedSettings(effect);
    EXPECT_EQ(saved,
              (Block{0, 0, 0, 0, 0x30, 0x20, 0x10, 0x00, 'A', 'B', 'C', 'D', '.', 'A', 'S', 'C'}));
}

// What each block leaves, starting from enabled 1, colour 0x00FF00 and no name.
TEST(SettingsBlock, ShortBlocksSetOnlyTheFieldsTheyHold) {
    // Whole words are taken from the front, enabled and then colour, and what is left is the name,
    // up to its first NUL. Of seven bytes, four give enabled 2; the other three are too few for a
    // colour, so they become the name 9, 9, 9 and the colour stays 0x00FF00. A save writes both
    // words regardless, hence 11 bytes.
    struct Case {
        const char* what;
        Block block;
        Block saved;
    } const cases[] = {
        {"empty", {}, {1, 0, 0, 0, 0x00, 0xFF, 0x00, 0x00}},
        {"one name byte", {'Q'}, {1, 0, 0, 0, 0x00, 0xFF, 0x00, 0x00, 'Q'}},
        {"three name bytes", {'Q', 'R', 'S'}, {1, 0, 0, 0, 0x00, 0xFF, 0x00, 0x00, 'Q', 'R', 'S'}},
        {"name ends at a NUL", {'Q', 0, 'S'}, {1, 0, 0, 0, 0x00, 0xFF, 0x00, 0x00, 'Q'}},
        {"enabled only", {0, 0, 0, 0}, {0, 0, 0, 0, 0x00, 0xFF, 0x00, 0x00}},
        {"enabled and a name",
         {7, 0, 0, 0, 'Q', 'R'},
         {7, 0, 0, 0, 0x00, 0xFF, 0x00, 0x00, 'Q', 'R'}},
        {"seven bytes", {2, 0, 0, 0, 9, 9, 9}, {2, 0, 0, 0, 0x00, 0xFF, 0x00, 0x00, 9, 9, 9}},
        {"full, no name", {0, 0, 0, 0, 1, 2, 3, 4}, {0, 0, 0, 0, 1, 2, 3, 4}},
        {"NUL right after the words", {1, 0, 0, 0, 1, 2, 3, 0, 0, 'Z'}, {1, 0, 0, 0, 1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kwo_client::Effect effect = module().newEffect();
        restore(effect, c.block);
        shownBoxes(); // names like "Q" are not model files
        EXPECT_EQ(savedSettings(effect), c.saved);
    }
}

TEST(SettingsBlock, LengthsOfZeroOrBelowReadNothing) {
    const Block bytes = settingsBlock(0, 0x00ABCDEF, "X.ASC");
    // The buffer holds a real block, so reading it in spite of the length would show as enabled 0
    // and colour 0xABCDEF. INT32_MIN is the value whose negation does not fit in 32 bits.
    for (std::int32_t length : {0, -1, -8, INT32_MIN}) {
        kwo_client::Effect effect = module().newEffect();
        effect.loadSettings(bytes.data(), length);
        EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "")) << length;
    }
    kwo_client::Effect effect = module().newEffect();
    // The length alone does not decide: a null pointer with a positive length also leaves the
    // defaults.
    effect.loadSettings(nullptr, 8); // no bytes at all
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, ""));
    EXPECT_TRUE(shownBoxes().empty());
}

TEST(SettingsBlock, ABlockWithoutNameKeepsTheLoadedModel) {
    writeModel("KEEP.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "KEEP.ASC"));
    renderPasses(effect, 80, 60, 4);
    // An empty name clears the stored name but does not unload the model. Four passes came before
    // this block, so the next one is the reference's pass 5.
    restore(effect, settingsBlock(1, 0x000080, ""));
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x000080, "")) << "no name saved";
    // The model keeps turning from where it was, now in the new colour.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 5, 0x000080));
}

TEST(SettingsBlock, SavingAndRestoringGivesTheSameSettings) {
    writeModel("ROUND.ASC", sampleModel("steps"));
    // The words must survive unchanged: enabled -3 is not reduced to 0 or 1, and the colour's top
    // byte 0xFF is not masked off.
    const Block blocks[] = {settingsBlock(0, 0x00FF0000, "ROUND.ASC"),
                            settingsBlock(1, 0x000000FF, ""),
                            settingsBlock(-3, 0xFF123456, "ROUND.ASC")};
    for (const Block& block : blocks) {
        kwo_client::Effect first = module().newEffect();
        restore(first, block);
        kwo_client::Effect second = module().newEffect();
        // The second instance reads what the first one saved, not the original block, so both the
        // writing and the reading are covered.
        restore(second, savedSettings(first));
        EXPECT_EQ(savedSettings(second), block);
    }
    EXPECT_TRUE(shownBoxes().empty());
}

TEST(SettingsBlock, TheRestoredColourIsTheDrawingColour) {
    writeModel("COLOUR.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    // The three channels differ, so swapped red and blue would be noticed. The counts agree only
    // if no drawn pixel has another colour.
    restore(effect, settingsBlock(1, 0x00C08040, "COLOUR.ASC"));
    const Frame frame = renderPasses(effect, 80, 60, 1);
    EXPECT_GT(drawnPixels(frame), 0);
    EXPECT_EQ(drawnPixels(frame),
              static_cast<int>(std::count(frame.begin(), frame.end(), 0x00C08040u)));
}

} // namespace
