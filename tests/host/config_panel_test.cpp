// The configuration panel on the Win32 stand-in: what it shows, and what each
// control changes in the instance.
#include "tests/host/staged_module.hpp"
#include "tests/support/list_order.hpp"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace host_test;

constexpr int kCheckBox = 1000;
constexpr int kList = 1001;
constexpr int kSwatch = 1036;

class ConfigPanel : public testing::Test {
  protected:
    // Runs once, before the suite's first test. ZETA and MID hold the same cube and ALPHA the
    // steps, so a test that must see a change of model has to go between ALPHA and one of the
    // others.
    static void SetUpTestSuite() {
        // The folder's model files, in mixed case; other files stay out of the list.
        writeModel("zeta.asc", sampleModel("cube"));
        writeModel("Alpha.ASC", sampleModel("steps"));
        writeModel("MID.asc", sampleModel("cube"));
        writeModel("notes.txt", "not a model");
    }
    void SetUp() override {
        // Empties the record of boxes left by earlier tests, so that a later shownBoxes().empty()
        // speaks of this test alone.
        shownBoxes();
        parent_ = kwo_win32::createHostWindow();
    }
    // A handler set by a test may hold references to its local variables, as the one filling
    // `asked` does, so it must not outlive the test.
    void TearDown() override { kwo_win32::answerColorDialogs(nullptr); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value: a failed
    // opening is recorded, but the caller goes on with a null panel. The caller destroys the
    // window.
    HWND open(const kwo::Effect& effect) {
        HWND panel = effect.openConfigPanel(module().handle(), parent_);
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    // Every pixel of the swatch, in the system's colour order.
    static std::set<COLORREF> swatchColours(HWND panel) {
        HWND swatch = GetDlgItem(panel, kSwatch);
        // Right and bottom serve as width and height, which holds for a rectangle that starts at
        // 0, 0.
        const RECT size = kwo_win32::controlPixels(swatch);
        // A set, so that comparing with one colour also proves that no pixel was left in another;
        // a swatch without pixels gives an empty set and fails too.
        std::set<COLORREF> seen;
        for (int y = 0; y < size.bottom; ++y) {
            for (int x = 0; x < size.right; ++x) {
                seen.insert(kwo_win32::controlPixel(swatch, x, y));
            }
        }
        return seen;
    }

    // Keeps the list's order, so comparing with a fixed vector checks the sorting as well. The
    // names are in capitals here because the list shows the mixed-case files that way.
    static std::vector<std::string> modelEntries(HWND panel) {
        std::vector<std::string> models;
        for (const std::string& entry : kwo_win32::listEntries(panel, kList)) {
            // Other tests of this process put their own files in the folder too.
            if (entry == "ALPHA.ASC" || entry == "MID.ASC" || entry == "ZETA.ASC") {
                models.push_back(entry);
            }
        }
        return models;
    }

    static LRESULT selection(HWND panel) {
        return SendDlgItemMessageA(panel, kList, CB_GETCURSEL, 0, 0);
    }

    HWND parent_ = nullptr;
};

TEST_F(ConfigPanel, ANewInstancesPanel) {
    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    EXPECT_EQ(kwo_win32::windowParent(panel), parent_);
    EXPECT_EQ(kwo_win32::windowStyle(panel) & WS_VISIBLE, 0u) << "created hidden";
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_CHECKED);
    EXPECT_EQ(modelEntries(panel), (std::vector<std::string>{"ALPHA.ASC", "MID.ASC", "ZETA.ASC"}));
    // Goes over the unfiltered list, where notes.txt would show up if the folder search let it in.
    for (const std::string& entry : kwo_win32::listEntries(panel, kList)) {
        EXPECT_EQ(entry.substr(entry.size() - 4), ".ASC") << entry;
    }
    EXPECT_EQ(selection(panel), CB_ERR);
    // The swatch gets its colour only by painting, so the test has to ask for it. Green is
    // 0x00FF00 in both colour orders.
    kwo_win32::paintDialog(panel);
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{0x0000FF00});
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, ListsNamesInTheSystemsOrder) {
    writeSortedModelNames();
    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    EXPECT_EQ(sortedNamesListed(kwo_win32::listEntries(panel, kList)), sortedModelNames());
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, TheCurrentModelIsSelectedWhateverItsCase) {
    kwo::Effect effect = module().newEffect();
    // Three spellings meet here: "mid.ASC" in the block, "MID.asc" on disk and "MID.ASC" in the
    // list. The leading 0 switches drawing off, hence the unchecked box.
    restore(effect, settingsBlock(0, 0x00FF00, "mid.ASC"));
    HWND panel = open(effect);
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_UNCHECKED);
    ASSERT_NE(selection(panel), CB_ERR);
    // The entry's text is compared and not its index, since files of other tests can shift the
    // positions.
    char text[300] = {};
    SendDlgItemMessageA(panel, kList, CB_GETLBTEXT, static_cast<WPARAM>(selection(panel)),
                        reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "MID.ASC");
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, TheCheckBoxSwitchesDrawingWithoutReloading) {
    kwo::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "ZETA.ASC"));
    HWND panel = open(effect);
    // Two turns before the switch. If the three passes while switched off counted as well, the
    // last frame would be the sixth turn and not the third.
    renderPasses(effect, 80, 60, 2);
    kwo_win32::clickButton(panel, kCheckBox);
    // Byte 0 is the low byte of the block's first word, the one that switches drawing.
    EXPECT_EQ(savedSettings(effect)[0], 0);
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 3)), 0);
    kwo_win32::clickButton(panel, kCheckBox);
    EXPECT_EQ(savedSettings(effect)[0], 1);
    // Passes while switched off turn nothing: this is the third turn.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 3, 0x00FF00));
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, EverySelectionLoadsItsModel) {
    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    const auto entries = kwo_win32::listEntries(panel, kList);
    // A name that is not listed gives entries.size(), one past the last index.
    const auto at = [&](const std::string& name) {
        return static_cast<int>(std::find(entries.begin(), entries.end(), name) - entries.begin());
    };
    ASSERT_TRUE(kwo_win32::chooseListEntry(panel, kList, at("ALPHA.ASC")));
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ALPHA.ASC"));
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("steps"), 80, 60, 1, 0x00FF00));
    ASSERT_TRUE(kwo_win32::chooseListEntry(panel, kList, at("ZETA.ASC")));
    // One pass after the choice equals the reference's first pass, so a newly chosen model starts
    // its turning afresh and does not go on from the pass drawn with ALPHA.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00));
    EXPECT_TRUE(shownBoxes().empty());
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, AChosenColourIsStoredPaintedAndDrawn) {
    kwo::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "ZETA.ASC"));
    HWND panel = open(effect);
    std::vector<CHOOSECOLORA> asked;
    kwo_win32::answerColorDialogs([&](CHOOSECOLORA& choice) {
        // Copied before the answer is written, so asked[0].rgbResult keeps the colour the dialog
        // started on. The copy shares the lpCustColors pointer, not a snapshot of the custom
        // colours.
        asked.push_back(choice);
        choice.rgbResult = 0x000000FF; // pure red, in the system's order
        choice.lpCustColors[3] = 0x00123456;
        return TRUE;
    });
    kwo_win32::clickButton(panel, kSwatch);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].lStructSize, sizeof(CHOOSECOLORA));
    EXPECT_EQ(asked[0].hwndOwner, panel);
    EXPECT_EQ(asked[0].hInstance, nullptr);
    EXPECT_EQ(asked[0].rgbResult, 0x0000FF00u) << "starts on the current colour";
    // CC_RGBINIT is what makes the system's dialog start on rgbResult; without it the start colour
    // checked above would be ignored.
    EXPECT_EQ(asked[0].Flags, CC_RGBINIT | CC_FULLOPEN);
    EXPECT_EQ(asked[0].lpfnHook, nullptr);
    EXPECT_EQ(asked[0].lpTemplateName, nullptr);

    const Block saved = savedSettings(effect);
    EXPECT_EQ(saved, settingsBlock(1, 0x00FF0000, "ZETA.ASC"));
    // The colour is the block's second word, low byte first: 0x00FF0000 is stored as 00 00 FF 00.
    EXPECT_EQ(Block(saved.begin() + 4, saved.begin() + 8), (Block{0x00, 0x00, 0xFF, 0x00}));
    // No paintDialog call comes before this, so the click itself must have repainted the swatch.
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{0x000000FF});
    const Frame frame = renderPasses(effect, 80, 60, 1);
    EXPECT_EQ(frame, referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF0000));

    // The next dialog, for another instance, opens on its colour with the
    // custom colours defined before.
    kwo::Effect other = module().newEffect();
    HWND second = open(other);
    kwo_win32::clickButton(second, kSwatch);
    ASSERT_EQ(asked.size(), 2u);
    // Still green although the first instance is red by now: the colour belongs to the instance,
    // while the custom colours are shared by all dialogs.
    EXPECT_EQ(asked[1].rgbResult, 0x0000FF00u);
    EXPECT_EQ(asked[1].lpCustColors, asked[0].lpCustColors);
    EXPECT_EQ(asked[1].lpCustColors[3], 0x00123456u);
    DestroyWindow(second);
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, ACancelledColourDialogChangesNothingButRepaints) {
    kwo::Effect effect = module().newEffect();
    // Three different channel values, so that a missing swap of red and blue would show:
    // 0x00336699 has to appear as 0x00996633.
    restore(effect, settingsBlock(1, 0x00336699, ""));
    HWND panel = open(effect);
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{0x00F0F0F0}) << "not painted yet";
    // Fills in white and still returns FALSE, so the panel has to go by the return value and not
    // by a changed rgbResult.
    kwo_win32::answerColorDialogs([](CHOOSECOLORA& choice) {
        choice.rgbResult = 0x00FFFFFF;
        return FALSE;
    });
    kwo_win32::clickButton(panel, kSwatch);
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00336699, ""));
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{0x00996633});
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, PaintingReturnsEveryPenAndBrush) {
    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    // Counted after opening, so objects the panel holds for as long as it is open are not mistaken
    // for lost ones. One object kept per paint would raise the count by five.
    const int before = kwo_win32::liveGdiObjects();
    for (int i = 0; i < 5; ++i) {
        kwo_win32::paintDialog(panel);
    }
    EXPECT_EQ(kwo_win32::liveGdiObjects(), before);
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, AllPanelsActOnTheLatestInstance) {
    kwo::Effect first = module().newEffect();
    kwo::Effect second = module().newEffect();
    HWND firstPanel = open(first);
    HWND secondPanel = open(second);
    // The click is made in the first instance's panel, yet the second instance is switched off.
    // The second is both the last created and the last opened here, so the test does not tell
    // which of the two decides.
    kwo_win32::clickButton(firstPanel, kCheckBox);
    EXPECT_EQ(savedSettings(first)[0], 1);
    EXPECT_EQ(savedSettings(second)[0], 0);
    DestroyWindow(secondPanel);
    DestroyWindow(firstPanel);
}

TEST_F(ConfigPanel, ADestroyedInstanceIsNoLongerTheTarget) {
    HWND panel = nullptr;
    {
        // The inner scope ends the instance while its panel window stays open.
        kwo::Effect effect = module().newEffect();
        panel = open(effect);
    }
    // The panel outlives its instance; its controls now change nothing.
    kwo_win32::answerColorDialogs([](CHOOSECOLORA&) { return TRUE; });
    EXPECT_TRUE(kwo_win32::clickButton(panel, kCheckBox));
    EXPECT_TRUE(kwo_win32::clickButton(panel, kSwatch));
    // Entry 0 exists because the suite wrote its models beforehand. Choosing it must neither load
    // a model nor show a warning.
    EXPECT_TRUE(kwo_win32::chooseListEntry(panel, kList, 0));
    kwo_win32::paintDialog(panel);
    EXPECT_TRUE(shownBoxes().empty());
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, TheDialogHasTheControlsOfTheResourceScript) {
    std::ifstream in(std::string(ORX_SOURCE_DIR) + "/resources/config_panel.rc");
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    // The groups are text, id, window class, styles, x, y, width and height. The raw string needs
    // its own delimiter because the pattern contains a closing bracket followed by a quote, which
    // would end a plain one.
    const std::regex control(
        R"re(CONTROL\s+"([^"]*)",\s*(\d+),\s*"(\w+)",\s*([A-Z_| ]+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))re");
    const std::map<std::string, DWORD> styles = {{"WS_CHILD", WS_CHILD},
                                                 {"WS_VISIBLE", WS_VISIBLE},
                                                 {"WS_TABSTOP", WS_TABSTOP},
                                                 {"WS_VSCROLL", WS_VSCROLL},
                                                 {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
                                                 {"BS_OWNERDRAW", BS_OWNERDRAW},
                                                 {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
                                                 {"CBS_SORT", CBS_SORT},
                                                 {"CBS_UPPERCASE", CBS_UPPERCASE}};

    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    const auto controls = kwo_win32::dialogControls(panel);
    std::size_t index = 0;
    // The index moves along with the matches, so the dialog must hold its controls in the order of
    // the script.
    for (auto it = std::sregex_iterator(script.begin(), script.end(), control);
         it != std::sregex_iterator(); ++it, ++index) {
        const std::smatch& m = *it;
        ASSERT_LT(index, controls.size());
        const kwo_win32::ControlInfo& built = controls[index];
        EXPECT_EQ(built.text, m[1].str());
        EXPECT_EQ(built.id, std::stoi(m[2].str()));
        EXPECT_EQ(built.windowClass, m[3].str());
        DWORD style = 0;
        std::stringstream names(m[4].str());
        // "WS_CHILD | WS_VISIBLE" is split at the bar and loses its spaces before the lookup. A
        // style missing from the table stops the test by name, before at() could throw.
        for (std::string name; std::getline(names, name, '|');) {
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            ASSERT_EQ(styles.count(name), 1u) << name;
            style |= styles.at(name);
        }
        EXPECT_EQ(built.style, style) << built.id;
        const int x = std::stoi(m[5].str()), y = std::stoi(m[6].str());
        EXPECT_EQ(built.dialogUnits.left, x);
        EXPECT_EQ(built.dialogUnits.top, y);
        // The script gives width and height, the built control its right and bottom edges.
        EXPECT_EQ(built.dialogUnits.right, x + std::stoi(m[7].str()));
        EXPECT_EQ(built.dialogUnits.bottom, y + std::stoi(m[8].str()));
    }
    // Needed because a script that cannot be read, or lines the pattern misses, would leave the
    // loop with little or nothing to compare.
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(controls.size(), 3u);
    DestroyWindow(panel);
}

} // namespace
