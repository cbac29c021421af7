// The configuration panel as Windows builds it from the module's dialog
// resource, inside a host's top-level window: what it shows, and what each
// control changes in the instance. The colour dialog is the system's, worked
// from a second thread while the panel's thread waits in it.
#include "tests/support/list_order.hpp"
#include "tests/windows/modal_answer.hpp"
#include "tests/windows/staged_module.hpp"

#include <colordlg.h>

#include <algorithm>
#include <set>

namespace {

using namespace win_test;

constexpr int kCheckBox = 1000;
constexpr int kList = 1001;
constexpr int kSwatch = 1036;

// What the colour dialog showed when it came up.
struct ColorDialogSeen {
    HWND owner = nullptr;
    std::string red, green, blue;
};

class ConfigPanel : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The folder's model files, in mixed case; other files stay out of the list.
        writeModel("zeta.asc", sampleModel("cube"));
        writeModel("Alpha.ASC", sampleModel("steps"));
        writeModel("MID.asc", sampleModel("cube"));
        writeModel("notes.txt", "not a model");
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = "OrxPanelTestHost";
        RegisterClassA(&windowClass);
    }
    void SetUp() override {
        parent_ = CreateWindowExA(0, "OrxPanelTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                  300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        ShowWindow(parent_, SW_SHOW);
    }
    void TearDown() override {
        EXPECT_FALSE(warnings_.finish()) << "a warning came up";
        DestroyWindow(parent_);
    }

    HWND open(const kwo::Effect& effect) {
        HWND panel = effect.openConfigPanel(module().handle(), parent_);
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    static std::vector<std::string> listEntries(HWND panel) {
        std::vector<std::string> entries;
        const LRESULT count = SendDlgItemMessageA(panel, kList, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[300] = {};
            SendDlgItemMessageA(panel, kList, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(text));
            entries.emplace_back(text);
        }
        return entries;
    }

    // The entries of this suite's files; other tests of the process put
    // their own files in the folder too.
    static std::vector<std::string> modelEntries(HWND panel) {
        std::vector<std::string> models;
        for (const std::string& entry : listEntries(panel)) {
            if (entry == "ALPHA.ASC" || entry == "MID.ASC" || entry == "ZETA.ASC") {
                models.push_back(entry);
            }
        }
        return models;
    }

    static std::string selectedEntry(HWND panel) {
        const LRESULT index = SendDlgItemMessageA(panel, kList, CB_GETCURSEL, 0, 0);
        if (index == CB_ERR) {
            return "(none)";
        }
        char text[300] = {};
        SendDlgItemMessageA(panel, kList, CB_GETLBTEXT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(text));
        return text;
    }

    // The user picks an entry: the list's selection moves, the panel hears of it.
    static void choose(HWND panel, const std::string& entry) {
        const LRESULT index =
            SendDlgItemMessageA(panel, kList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(entry.c_str()));
        ASSERT_NE(index, CB_ERR) << entry;
        SendDlgItemMessageA(panel, kList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(kList, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(panel, kList)));
    }

    // Every pixel of the swatch as the button paints itself into a picture,
    // in the system's colour order (0x00BBGGRR).
    static std::set<COLORREF> swatchColours(HWND panel) {
        HWND swatch = GetDlgItem(panel, kSwatch);
        RECT size{};
        GetClientRect(swatch, &size);
        EXPECT_GT(size.right, 0);
        EXPECT_GT(size.bottom, 0);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.right;
        info.bmiHeader.biHeight = -size.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC picture = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(picture, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(picture, bitmap);
        std::set<COLORREF> seen;
        EXPECT_TRUE(PrintWindow(swatch, picture, PW_CLIENTONLY));
        for (int y = 0; y < size.bottom; ++y) {
            for (int x = 0; x < size.right; ++x) {
                seen.insert(GetPixel(picture, x, y));
            }
        }
        SelectObject(picture, old);
        DeleteObject(bitmap);
        DeleteDC(picture);
        return seen;
    }

    // Answers the next colour dialog: notes what it shows, types the colour
    // into its red, green and blue fields, then presses OK or Cancel.
    static ModalAnswer answerColorDialog(ColorDialogSeen& seen, int red, int green, int blue,
                                         int button) {
        return ModalAnswer(
            [](HWND window) {
                return isDialog(window) && GetDlgItem(window, COLOR_RED) != nullptr;
            },
            [&seen, red, green, blue, button](HWND dialog) {
                seen.owner = GetWindow(dialog, GW_OWNER);
                seen.red = itemText(dialog, COLOR_RED);
                seen.green = itemText(dialog, COLOR_GREEN);
                seen.blue = itemText(dialog, COLOR_BLUE);
                SetDlgItemInt(dialog, COLOR_RED, static_cast<UINT>(red), FALSE);
                SetDlgItemInt(dialog, COLOR_GREEN, static_cast<UINT>(green), FALSE);
                SetDlgItemInt(dialog, COLOR_BLUE, static_cast<UINT>(blue), FALSE);
                clickButton(dialog, button);
            });
    }

    HWND parent_ = nullptr;
    // A warning would leave the panel's thread waiting; it is answered and fails the test.
    ModalAnswer warnings_{
        [](HWND window) { return isDialog(window) && windowText(window) == "Warning"; },
        [](HWND box) { clickButton(box, IDOK); }};
};

TEST_F(ConfigPanel, IsTheResourcesDialogInsideTheHostsWindow) {
    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    ASSERT_TRUE(IsWindow(panel));
    EXPECT_EQ(GetParent(panel), parent_);
    const LONG style = GetWindowLongA(panel, GWL_STYLE);
    EXPECT_NE(style & WS_CHILD, 0) << "a child window";
    EXPECT_EQ(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME), 0) << "without caption or border";
    EXPECT_FALSE(IsWindowVisible(panel)) << "created hidden; the host shows it";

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
        {kList, "ComboBox", "", CBS_DROPDOWNLIST | CBS_SORT | CBS_UPPERCASE, {1, 12, 110, 0}},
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
        const LONG typeBits = c.id == kList ? 0x3 | CBS_SORT | CBS_UPPERCASE : BS_TYPEMASK;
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
        if (c.id != kList) { // a drop-down list is as tall as its closed field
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

TEST_F(ConfigPanel, ListsTheFoldersModelsSortedInUpperCaseWithTheCurrentOneSelected) {
    kwo::Effect fresh = module().newEffect();
    HWND panel = open(fresh);
    EXPECT_EQ(modelEntries(panel), (std::vector<std::string>{"ALPHA.ASC", "MID.ASC", "ZETA.ASC"}));
    for (const std::string& entry : listEntries(panel)) {
        EXPECT_EQ(entry.substr(entry.size() - 4), ".ASC") << entry;
    }
    EXPECT_EQ(selectedEntry(panel), "(none)") << "a new instance has no model";
    DestroyWindow(panel);

    kwo::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "mid.ASC"));
    panel = open(effect);
    EXPECT_EQ(selectedEntry(panel), "MID.ASC") << "found whatever its case";
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, ListsNamesInTheSystemsOrder) {
    writeSortedModelNames();
    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    EXPECT_EQ(sortedNamesListed(listEntries(panel)), sortedModelNames());
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, TheCheckBoxShowsAndSwitchesDrawing) {
    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_CHECKED) << "a new instance draws";
    DestroyWindow(panel);

    restore(effect, settingsBlock(0, 0x00FF00, "ZETA.ASC"));
    panel = open(effect);
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_UNCHECKED);
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 2)), 0);
    clickButton(panel, kCheckBox);
    EXPECT_EQ(IsDlgButtonChecked(panel, kCheckBox), BST_CHECKED);
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ZETA.ASC"));
    // Passes while switched off turn nothing: this is the first turn.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00));
    clickButton(panel, kCheckBox);
    EXPECT_EQ(savedSettings(effect)[0], 0);
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 1)), 0);
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, ASelectionLoadsItsModel) {
    kwo::Effect effect = module().newEffect();
    HWND panel = open(effect);
    choose(panel, "ALPHA.ASC");
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ALPHA.ASC"));
    EXPECT_EQ(renderPasses(effect, 80, 60, 3),
              referencePasses(sampleModel("steps"), 80, 60, 3, 0x00FF00));
    choose(panel, "ZETA.ASC");
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ZETA.ASC"));
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00))
        << "the new model starts from its own pose";
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, AColourChosenWithOkIsStoredPaintedAndDrawn) {
    kwo::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00336699, "ZETA.ASC"));
    HWND panel = open(effect);
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{RGB(0x33, 0x66, 0x99)});

    ColorDialogSeen seen;
    ModalAnswer answer = answerColorDialog(seen, 255, 0, 16, IDOK);
    clickButton(panel, kSwatch);
    ASSERT_TRUE(answer.finish()) << "no colour dialog";
    EXPECT_TRUE(answer.closedByAnswer());
    EXPECT_EQ(seen.owner, parent_) << "owned by the window the panel is in";
    EXPECT_EQ(seen.red + "," + seen.green + "," + seen.blue, "51,102,153")
        << "opens on the current colour";

    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF0010, "ZETA.ASC"));
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{RGB(255, 0, 16)});
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF0010));
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, ACancelledColourDialogChangesNothing) {
    kwo::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00336699, "ZETA.ASC"));
    HWND panel = open(effect);
    ColorDialogSeen seen;
    ModalAnswer answer = answerColorDialog(seen, 255, 255, 255, IDCANCEL);
    clickButton(panel, kSwatch);
    ASSERT_TRUE(answer.finish()) << "no colour dialog";
    EXPECT_TRUE(answer.closedByAnswer());
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00336699, "ZETA.ASC"));
    EXPECT_EQ(swatchColours(panel), std::set<COLORREF>{RGB(0x33, 0x66, 0x99)});
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00336699));
    DestroyWindow(panel);
}

TEST_F(ConfigPanel, AllPanelsActOnTheLatestInstance) {
    kwo::Effect first = module().newEffect();
    kwo::Effect second = module().newEffect();
    restore(first, settingsBlock(1, 0x00102030, ""));
    restore(second, settingsBlock(1, 0x00405060, ""));
    HWND firstPanel = open(first);
    HWND secondPanel = open(second);

    clickButton(firstPanel, kCheckBox);
    EXPECT_EQ(savedSettings(first)[0], 1);
    EXPECT_EQ(savedSettings(second)[0], 0);
    EXPECT_EQ(swatchColours(firstPanel), std::set<COLORREF>{RGB(0x40, 0x50, 0x60)});

    ColorDialogSeen seen;
    ModalAnswer answer = answerColorDialog(seen, 1, 2, 3, IDOK);
    clickButton(firstPanel, kSwatch);
    ASSERT_TRUE(answer.finish());
    EXPECT_EQ(seen.red + "," + seen.green + "," + seen.blue, "64,80,96");
    EXPECT_EQ(savedSettings(first), settingsBlock(1, 0x00102030, ""));
    EXPECT_EQ(savedSettings(second), settingsBlock(0, 0x00010203, ""));

    choose(firstPanel, "MID.ASC");
    EXPECT_EQ(savedSettings(first), settingsBlock(1, 0x00102030, ""));
    EXPECT_EQ(savedSettings(second), settingsBlock(0, 0x00010203, "MID.ASC"));
    DestroyWindow(secondPanel);
    DestroyWindow(firstPanel);
}

TEST_F(ConfigPanel, APanelOutlivingItsInstanceChangesNothing) {
    HWND panel = nullptr;
    {
        kwo::Effect effect = module().newEffect();
        panel = open(effect);
    }
    ModalAnswer anyDialog([](HWND window) { return isDialog(window); },
                          [](HWND dialog) { clickButton(dialog, IDCANCEL); });
    clickButton(panel, kCheckBox);
    clickButton(panel, kSwatch);
    choose(panel, "ALPHA.ASC");
    EXPECT_FALSE(anyDialog.finish()) << "no colour dialog, no warning";
    DestroyWindow(panel);
}

} // namespace
