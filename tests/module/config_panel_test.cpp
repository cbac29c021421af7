// The configuration panel inside a host's window: what it shows, and what
// each control changes in the instance.
#include "tests/module/config_panel.hpp"

#include "client/platform.hpp"
#include "files/path_text.hpp"
#include "tests/support/list_order.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace effect_test;

TEST_F(ConfigPanel, ANewInstancesPanel) {
    kwo_client::Effect effect = module().newEffect();
    HWND panel = open(effect);
    EXPECT_EQ(parentOf(panel), parent_);
    EXPECT_FALSE(hasVisibleStyle(panel)) << "created hidden; the host shows it";
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_CHECKED) << "a new instance draws";
    EXPECT_EQ(modelEntries(panel), (std::vector<std::string>{"ALPHA.ASC", "MID.ASC", "ZETA.ASC"}));
    // The loop covers whatever the list holds, not just the three known names. An entry shorter
    // than four characters would make the index wrap round and substr throw.
    for (const std::string& entry : listEntries(panel)) {
        EXPECT_EQ(entry.substr(entry.size() - 4), ".ASC") << entry;
    }
    EXPECT_EQ(selectedEntry(panel), "(none)") << "a new instance has no model";
    // The panel is still hidden, so the test asks for the painting itself before it reads the
    // swatch. Comparing whole sets means that no second colour may turn up in it.
    paintPanel(panel);
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{systemColour(0x00FF00)});
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, ListsNamesInTheSystemsOrder) {
    // The files must be there before the panel opens, because the list is made then and not when
    // an entry is picked.
    writeSortedModelNames();
    kwo_client::Effect effect = module().newEffect();
    HWND panel = open(effect);
    EXPECT_EQ(sortedNamesListed(listEntries(panel)), sortedModelNames());
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, TheCurrentModelIsSelectedWhateverItsCase) {
    kwo_client::Effect effect = module().newEffect();
    // The arguments are the drawing switch, the colour and the model name. The name's case differs
    // from the listed entry, so selecting it takes a comparison that ignores case, while the entry
    // keeps its listed spelling.
    restore(effect, settingsBlock(0, 0x00FF00, "mid.ASC"));
    HWND panel = open(effect);
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_UNCHECKED);
    EXPECT_EQ(selectedEntry(panel), "MID.ASC");
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, TheCheckBoxSwitchesDrawingWithoutReloading) {
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(0, 0x00FF00, "ZETA.ASC"));
    HWND panel = open(effect);
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 2)), 0);
    ASSERT_TRUE(click(panel, kCheckBox));
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_CHECKED);
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ZETA.ASC"));
    // Passes while switched off turn nothing: this is the first turn.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00));
    // This is the second turn, and its picture is not needed. The three passes made while switched
    // off must not count, so the last pass of the test is turn three. It would be turn six if they
    // counted, and turn one if switching on reloaded the file.
    renderPasses(effect, 80, 60, 1);

    ASSERT_TRUE(click(panel, kCheckBox));
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_UNCHECKED);
    EXPECT_EQ(savedSettings(effect)[0], 0);
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 3)), 0);
    ASSERT_TRUE(click(panel, kCheckBox));
    EXPECT_EQ(savedSettings(effect)[0], 1);
    // Neither turned nor reloaded while off: this is the third turn.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 3, 0x00FF00));
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, EverySelectionLoadsItsModel) {
    kwo_client::Effect effect = module().newEffect();
    HWND panel = open(effect);
    ASSERT_TRUE(choose(panel, "ALPHA.ASC"));
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ALPHA.ASC"));
    // File names and sample names differ: ALPHA.ASC holds the steps and ZETA.ASC the cube. Three
    // passes here leave the steps at turn three, so a turn count carried over to the next model
    // would show as turn four instead of one.
    EXPECT_EQ(renderPasses(effect, 80, 60, 3),
              referencePasses(sampleModel("steps"), 80, 60, 3, 0x00FF00));
    ASSERT_TRUE(choose(panel, "ZETA.ASC"));
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ZETA.ASC"));
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00))
        << "the new model starts from its own pose";
    DestroyWindow(panel);
}

// Windows-1252's letters beyond ASCII: listed in their capitals, as that
// system lists them, and the entry picked opens the file.
TEST_F(ConfigPanel, ListsAccentedNamesInCapitalsAndLoadsThem) {
    const std::filesystem::path file = moduleFolder() / kwo_files::pathFromUtf8("théière.asc");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the panel lists it and the model is read.
    std::ofstream(file, std::ios::binary) << sampleModel("steps");
    // The list's texts are compared byte for byte, so the expected entry is converted to the
    // system's code page first; the UTF-8 bytes of the accented letters would not match.
    const std::string entry =
        kwo_client::codePageText(kwo_files::pathFromUtf8("THÉIÈRE.ASC")).value_or("");
    kwo_client::Effect effect = module().newEffect();
    HWND panel = open(effect);
    const std::vector<std::string> entries = listEntries(panel);
    EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end());
    ASSERT_TRUE(choose(panel, entry));
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, entry));
    EXPECT_EQ(renderPasses(effect, 80, 60, 2),
              referencePasses(sampleModel("steps"), 80, 60, 2, 0x00FF00));
    DestroyWindow(panel);
    std::filesystem::remove(file);
}

TEST_F(ConfigPanel, APickedModelThatDoesNotLoadSaysWhyInTheWarningBox) {
    struct Case {
        const char* what;
        std::string text; // empty: the file goes before it is picked
        std::string said;
    };
    // The first case fails on a file that is not there, the other two inside the reader after the
    // file was opened. That is why only the latter are also looked for in the printed output.
    const Case cases[] = {
        {"gone since the list was made", "",
         "This effect is using a 3D model you don't have. No object will be loaded"},
        {"broken off in a number", malformedModel(), "Number not found in file.Exitting..."},
        {"a mesh without faces", "Named object: \"Flat\"\nTri-mesh, Vertices: 3\n",
         "String \"Faces\" not found in file.Exitting..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file has to exist while the panel opens, or there would be no entry to pick. For the
        // case without a text a valid cube takes the place, and it is deleted once the list is
        // made.
        writeModel("BAD.ASC", c.text.empty() ? sampleModel("cube") : c.text);
        kwo_client::Effect effect = module().newEffect();
        // A working model is loaded first, so the empty frames after the bad pick show that the
        // old model is gone, rather than that there never was one.
        restore(effect, settingsBlock(1, 0x00FF00, "ZETA.ASC"));
        HWND panel = open(effect);
        if (c.text.empty()) {
            std::filesystem::remove(moduleFolder() / "BAD.ASC");
        }
        // Capturing starts after the restore and the opening of the panel, so the text holds only
        // what the failing pick prints.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(choose(panel, "BAD.ASC"));
        const std::string printed = testing::internal::GetCapturedStdout();
        expectWarning(c.said);
        if (!c.text.empty()) {
            EXPECT_NE(printed.find(c.said + "\n"), std::string::npos) << "printed too";
        }
        EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 2)), 0);
        // A good model picked next loads without a box.
        ASSERT_TRUE(choose(panel, "ALPHA.ASC"));
        // This relies on expectWarning having taken the bad pick's box off the record; otherwise
        // that box would still be counted here.
        EXPECT_TRUE(shownBoxes().empty());
        EXPECT_EQ(renderPasses(effect, 80, 60, 1),
                  referencePasses(sampleModel("steps"), 80, 60, 1, 0x00FF00));
        DestroyWindow(panel);
        // In the first case the file is already gone; remove then returns false and does not
        // throw.
        std::filesystem::remove(moduleFolder() / "BAD.ASC");
    }
}

TEST_F(ConfigPanel, AChosenColourIsStoredPaintedAndDrawn) {
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00336699, "ZETA.ASC"));
    HWND panel = open(effect);
    paintPanel(panel);
    // Three different bytes make the order of red and blue visible: 0x336699 reversed is 0x996633,
    // whereas the default 0x00FF00 reads the same both ways.
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{systemColour(0x336699)});

    // The answer must be set up before the click, because the dialog comes up while the click is
    // handled. The second argument tells whether the colour is accepted (true) or the dialog
    // cancelled (false).
    ColourDialogs dialogs(systemColour(0xFF0010), true);
    ASSERT_TRUE(click(panel, kSwatch));
    const std::vector<ColourDialogSeen> seen = dialogs.finish();
    ASSERT_EQ(seen.size(), 1u) << "one colour dialog";
    EXPECT_EQ(seen[0].owner, parent_) << "owned by the window the panel is in";
    EXPECT_EQ(seen[0].shown, systemColour(0x336699)) << "opens on the current colour";

    const Block saved = savedSettings(effect);
    EXPECT_EQ(saved, settingsBlock(1, 0x00FF0010, "ZETA.ASC"));
    // Pins the stored bytes and not just the value: the colour lies at bytes 4 to 7, lowest byte
    // first, so 0x00FF0010 becomes 10 00 FF 00. Saved settings depend on this layout, with the
    // switch at byte 0 and the name from byte 8.
    EXPECT_EQ(Block(saved.begin() + 4, saved.begin() + 8), (Block{0x10, 0x00, 0xFF, 0x00}));
    // Not painted by the test: the panel repaints the swatch itself.
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{systemColour(0xFF0010)});
    // Still the first turn: choosing a colour and repainting the panel neither turn the model nor
    // count as passes.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF0010));
    DestroyWindow(panel);

    // The next dialog, for another instance, opens on that one's colour.
    kwo_client::Effect other = module().newEffect();
    panel = open(other);
    ColourDialogs next(0, false);
    ASSERT_TRUE(click(panel, kSwatch));
    const std::vector<ColourDialogSeen> nextSeen = next.finish();
    ASSERT_EQ(nextSeen.size(), 1u);
    // The colour accepted before was 0xFF0010, so a dialog that remembered its last colour would
    // fail here.
    EXPECT_EQ(nextSeen[0].shown, systemColour(0x00FF00));
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, ACancelledColourDialogChangesNothingButRepaints) {
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00336699, "ZETA.ASC"));
    HWND panel = open(effect);
    // White is on offer but cancelled, so any white in the settings, the swatch or the frame would
    // have come from the cancelled dialog.
    ColourDialogs dialogs(systemColour(0xFFFFFF), false);
    ASSERT_TRUE(click(panel, kSwatch));
    ASSERT_EQ(dialogs.finish().size(), 1u) << "one colour dialog";
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00336699, "ZETA.ASC"));
    // The swatch was never painted before: the panel repainted it after the dialog.
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{systemColour(0x336699)});
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00336699));
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, AllPanelsActOnTheLatestInstance) {
    kwo_client::Effect first = module().newEffect();
    // The second instance comes later both in its creation and in the opening of its panel. The
    // two start with different colours, so each check can tell whose settings were used.
    kwo_client::Effect second = module().newEffect();
    restore(first, settingsBlock(1, 0x00102030, ""));
    restore(second, settingsBlock(1, 0x00405060, ""));
    HWND firstPanel = open(first);
    HWND secondPanel = open(second);

    // The click goes to the first instance's panel but flips the second's switch from 1 to 0; the
    // first keeps its 1.
    ASSERT_TRUE(click(firstPanel, kCheckBox));
    EXPECT_EQ(savedSettings(first)[0], 1);
    EXPECT_EQ(savedSettings(second)[0], 0);
    paintPanel(firstPanel);
    EXPECT_EQ(swatchColours(firstPanel), std::set<COLORREF>{systemColour(0x405060)});

    ColourDialogs dialogs(systemColour(0x010203), true);
    ASSERT_TRUE(click(firstPanel, kSwatch));
    const std::vector<ColourDialogSeen> seen = dialogs.finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].shown, systemColour(0x405060));
    EXPECT_EQ(savedSettings(first), settingsBlock(1, 0x00102030, ""));
    EXPECT_EQ(savedSettings(second), settingsBlock(0, 0x00010203, ""));

    // The second instance is switched off by now; a pick still stores the name and leaves the
    // switch at 0.
    ASSERT_TRUE(choose(firstPanel, "MID.ASC"));
    EXPECT_EQ(savedSettings(first), settingsBlock(1, 0x00102030, ""));
    EXPECT_EQ(savedSettings(second), settingsBlock(0, 0x00010203, "MID.ASC"));
    DestroyWindow(secondPanel);
    DestroyWindow(firstPanel);
}

TEST_F(ConfigPanel, ADestroyedInstanceIsNoLongerTheTarget) {
    // Declared outside the block so that the window stays open when the instance is destroyed at
    // the block's end.
    HWND panel = nullptr;
    {
        kwo_client::Effect effect = module().newEffect();
        panel = open(effect);
    }
    // The panel outlives its instance; its controls now change nothing and
    // open nothing.
    ColourDialogs dialogs(0, true);
    // Working the controls must still succeed, and the list must still hold its entries. The
    // dialog helper is ready to accept a colour, so a dialog opened by mistake would be recorded
    // and fail the last check.
    EXPECT_TRUE(click(panel, kCheckBox));
    EXPECT_TRUE(click(panel, kSwatch));
    EXPECT_TRUE(choose(panel, "ALPHA.ASC"));
    paintPanel(panel);
    EXPECT_TRUE(dialogs.finish().empty()) << "no colour dialog";
    DestroyWindow(panel);
}

} // namespace
