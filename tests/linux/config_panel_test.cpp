// The panel as only the Win32 stand-in shows it: the colour dialog's request
// field by field, the pens and brushes of its painting, and the stand-in's
// copy of dialog template 109 against the resource script.
#include "tests/module/config_panel.hpp"
#include "win32_standin/standin.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace effect_test;

// The callback stands in for the user. It keeps a copy of each request before changing the answer,
// so the checks read the fields as the module filled them in.
TEST_F(ConfigPanel, TheColourDialogIsAskedForAsTheSystemDocumentsIt) {
    kwo_client::Effect effect = module().newEffect();
    HWND panel = open(effect);
    std::vector<CHOOSECOLORA> asked;
    kwo_win32::answerColorDialogs([&](CHOOSECOLORA& choice) {
        asked.push_back(choice);
        // A COLORREF holds red in its low byte, so this answer is pure red.
        choice.rgbResult = 0x000000FF;
        // This writes through the pointer into the caller's own array of custom colours, so the
        // value can still be there when the next dialog opens.
        choice.lpCustColors[3] = 0x00123456;
        return TRUE;
    });
    kwo_win32::clickButton(panel, kSwatch);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].lStructSize, sizeof(CHOOSECOLORA));
    EXPECT_EQ(asked[0].hwndOwner, panel);
    EXPECT_EQ(asked[0].hInstance, nullptr);
    EXPECT_EQ(asked[0].Flags, CC_RGBINIT | CC_FULLOPEN);
    EXPECT_EQ(asked[0].lpfnHook, nullptr);
    EXPECT_EQ(asked[0].lpTemplateName, nullptr);

    // The next dialog, for another instance, has the custom colours defined before.
    kwo_client::Effect other = module().newEffect();
    HWND second = open(other);
    kwo_win32::clickButton(second, kSwatch);
    // The callback holds a reference to the local vector, so it is taken away before that vector
    // goes out of scope.
    kwo_win32::answerColorDialogs(nullptr);
    ASSERT_EQ(asked.size(), 2u);
    // The copies are shallow. Equal pointers mean both instances pass the same array, not two
    // arrays with equal contents.
    EXPECT_EQ(asked[1].lpCustColors, asked[0].lpCustColors);
    EXPECT_EQ(asked[1].lpCustColors[3], 0x00123456u);
    DestroyWindow(second);
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, PaintingReturnsEveryPenAndBrush) {
    kwo_client::Effect effect = module().newEffect();
    HWND panel = open(effect);
    // Counted once the panel is open, so whatever the open panel itself holds is part of the
    // baseline. One object left behind per painting would end five above it.
    const int before = kwo_win32::liveGdiObjects();
    for (int i = 0; i < 5; ++i) {
        kwo_win32::paintDialog(panel);
    }
    EXPECT_EQ(kwo_win32::liveGdiObjects(), before);
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, TheDialogHasTheControlsOfTheResourceScript) {
    std::ifstream in(std::string(ORX_SOURCE_DIR) + "/resources/config_panel.rc");
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    // The script names each control's id with a #define.
    std::map<std::string, int> ids;
    const std::regex define(R"re(#define\s+(\w+)\s+(\d+))re");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), define);
         it != std::sregex_iterator(); ++it) {
        ids[(*it)[1].str()] = std::stoi((*it)[2].str());
    }
    // Eight captures: text, id name, window class, styles, x, y, width and height. The style list
    // has to stay on one line, as its character set has no line break.
    const std::regex control(
        R"re(CONTROL\s+"([^"]*)",\s*(\w+),\s*"(\w+)",\s*([A-Z_| ]+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))re");
    const std::map<std::string, DWORD> styles = {{"WS_CHILD", WS_CHILD},
                                                 {"WS_VISIBLE", WS_VISIBLE},
                                                 {"WS_TABSTOP", WS_TABSTOP},
                                                 {"WS_VSCROLL", WS_VSCROLL},
                                                 {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
                                                 {"BS_OWNERDRAW", BS_OWNERDRAW},
                                                 {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
                                                 {"CBS_SORT", CBS_SORT},
                                                 {"CBS_UPPERCASE", CBS_UPPERCASE}};

    kwo_client::Effect effect = module().newEffect();
    HWND panel = open(effect);
    const auto controls = kwo_win32::dialogControls(panel);
    std::size_t index = 0;
    // Controls are paired by position, so the script and the built dialog must list them in the
    // same order.
    for (auto it = std::sregex_iterator(script.begin(), script.end(), control);
         it != std::sregex_iterator(); ++it, ++index) {
        const std::smatch& m = *it;
        ASSERT_LT(index, controls.size());
        const kwo_win32::ControlInfo& built = controls[index];
        EXPECT_EQ(built.text, m[1].str());
        ASSERT_EQ(ids.count(m[2].str()), 1u) << m[2].str();
        EXPECT_EQ(built.id, ids.at(m[2].str()));
        EXPECT_EQ(built.windowClass, m[3].str());
        DWORD style = 0;
        std::stringstream names(m[4].str());
        // "WS_CHILD | WS_VISIBLE" splits into two names with stray spaces, which are stripped
        // before the lookup. A name missing from the table stops the test instead of being left
        // out of the style.
        for (std::string name; std::getline(names, name, '|');) {
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            ASSERT_EQ(styles.count(name), 1u) << name;
            style |= styles.at(name);
        }
        EXPECT_EQ(built.style, style) << built.id;
        const int x = std::stoi(m[5].str()), y = std::stoi(m[6].str());
        EXPECT_EQ(built.dialogUnits.left, x);
        EXPECT_EQ(built.dialogUnits.top, y);
        // The script gives a width and the built control a right edge: x 10 with width 50 must
        // give 60.
        EXPECT_EQ(built.dialogUnits.right, x + std::stoi(m[7].str()));
        EXPECT_EQ(built.dialogUnits.bottom, y + std::stoi(m[8].str()));
    }
    // Without this count, a pattern that matched nothing would skip the loop and pass. The next
    // check catches controls that only the built dialog has.
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(controls.size(), 3u);
    DestroyWindow(panel);
}

} // namespace
