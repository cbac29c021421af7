// The panel as Windows builds it from the module's dialog resource: each
// control of dialog 109 where the resource puts it, as the system lays it out.
#include "tests/module/config_panel.hpp"
#include "tests/windows/modal_answer.hpp"

namespace {

using namespace effect_test;
using win_test::windowText;

TEST_F(ConfigPanel, IsTheResourcesDialogInsideTheHostsWindow) {
    kwo_client::Effect effect = module().newEffect();
    HWND panel = open(effect);
    ASSERT_TRUE(IsWindow(panel));
    const LONG style = GetWindowLongA(panel, GWL_STYLE);
    EXPECT_NE(style & WS_CHILD, 0) << "a child window";
    EXPECT_EQ(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME), 0) << "without caption or border";

    // Each control of dialog 109 where the resource puts it, in dialog units.
    struct Control {
        int id;
        const char* windowClass;
        const char* text;
        LONG type;
        RECT units; // left, top, width, height
    } const controls[] = {
        {kCheckBox, "Button", "Enable 3D effect", BS_AUTOCHECKBOX, {0, 0, 69, 10}},
        {kSwatch, "Button", "", BS_OWNERDRAW, {115, 12, 22, 13}},
        {kModelList, "ComboBox", "", CBS_DROPDOWNLIST | CBS_SORT | CBS_UPPERCASE, {1, 12, 110, 0}},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        HWND control = GetDlgItem(panel, c.id);
        ASSERT_NE(control, nullptr);
        char name[32] = {};
        GetClassNameA(control, name, sizeof name);
        EXPECT_STREQ(name, c.windowClass);
        EXPECT_EQ(windowText(control), c.text);
        const LONG controlStyle = GetWindowLongA(control, GWL_STYLE);
        EXPECT_EQ(controlStyle & (WS_CHILD | WS_VISIBLE | WS_TABSTOP),
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP);
        const LONG typeBits = c.id == kModelList ? 0x3 | CBS_SORT | CBS_UPPERCASE : BS_TYPEMASK;
        EXPECT_EQ(controlStyle & typeBits, c.type);

        // Place and size are converted to pixels each on its own.
        RECT place{c.units.left, c.units.top, 0, 0};
        RECT size{0, 0, c.units.right, c.units.bottom};
        MapDialogRect(panel, &place);
        MapDialogRect(panel, &size);
        RECT placed{};
        GetWindowRect(control, &placed);
        MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, place.left);
        EXPECT_EQ(placed.top, place.top);
        EXPECT_EQ(placed.right - placed.left, size.right);
        if (c.id != kModelList) { // a drop-down list is as tall as its closed field
            EXPECT_EQ(placed.bottom - placed.top, size.bottom);
        }
    }
    RECT whole{0, 0, 137, 137};
    MapDialogRect(panel, &whole);
    RECT client{};
    GetClientRect(panel, &client);
    EXPECT_EQ(client.right, whole.right);
    EXPECT_EQ(client.bottom, whole.bottom);
    DestroyWindow(panel);
}

} // namespace
