// A model the folder does not have: the system's message box says so, and
// the instance draws nothing until a model that is there loads.
#include "tests/windows/modal_answer.hpp"
#include "tests/windows/staged_module.hpp"

#include <filesystem>

namespace {

using namespace win_test;

constexpr char kMissingText[] =
    "This effect is using a 3D model you don't have. No object will be loaded";

// What a warning box showed, read while it was open.
struct BoxSeen {
    std::string text;
    // Starts as a non-null value, so the null owner the test expects can only come from reading a
    // real box.
    HWND owner = reinterpret_cast<HWND>(1);
    std::vector<int> buttons;
    // Likewise -1, since 0 is the expected count and must come from an actual drawing.
    int drawnDuringBox = -1;
};

// Answers the next "Warning" box with OK, after reading it and drawing one
// frame of `effect` from the answering thread while the box is open.
ModalAnswer answerWarning(BoxSeen& seen, const kwo::Effect& effect) {
    // The handler runs on the answering thread and holds both arguments by reference, so the
    // caller must keep `seen` and `effect` alive longer than the returned answer. The tests
    // declare them before it for that reason.
    return ModalAnswer(
        [](HWND window) { return isDialog(window) && windowText(window) == "Warning"; },
        [&seen, &effect](HWND box) {
            seen.text = itemText(box, 0xFFFF); // the message box's text control
            seen.owner = GetWindow(box, GW_OWNER);
            // Looks for each standard button in a fixed order and notes the visible ones, so a box
            // with OK alone gives exactly {IDOK}.
            for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
                HWND button = GetDlgItem(box, id);
                if (button != nullptr && IsWindowVisible(button)) {
                    seen.buttons.push_back(id);
                }
            }
            // Drawing has to come before the click, which ends the box and lets the waiting load
            // go on.
            seen.drawnDuringBox = drawnPixels(renderPasses(effect, 80, 60, 1));
            clickButton(box, IDOK);
        });
}

void expectWarning(ModalAnswer& answer, const BoxSeen& seen) {
    // The fields of `seen` are filled by the other thread, so they are read only after finish().
    // When no box came, the assertion returns from this helper and the default values are not
    // compared.
    ASSERT_TRUE(answer.finish()) << "no warning box";
    EXPECT_TRUE(answer.closedByAnswer()) << "OK closes it";
    EXPECT_EQ(seen.text, kMissingText);
    EXPECT_EQ(seen.owner, nullptr) << "a box of its own, owned by no window";
    EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(seen.drawnDuringBox, 0) << "a pass during the load draws nothing";
}

TEST(MissingModel, ARestoredNameWarnsAndNothingIsDrawnUntilAGoodModelLoads) {
    writeModel("PRESENT.ASC", sampleModel("cube"));
    kwo::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "PRESENT.ASC"));
    // Proves that the effect draws with a good model, so the empty frames further down are due to
    // the missing one.
    ASSERT_GT(drawnPixels(renderPasses(effect, 80, 60, 3)), 0);

    BoxSeen seen;
    // The answer must be waiting before restore() is called: the box is modal and holds the
    // calling thread until OK is pressed.
    ModalAnswer answer = answerWarning(seen, effect);
    restore(effect, settingsBlock(1, 0x00FF00, "ABSENT.ASC"));
    expectWarning(answer, seen);
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 5)), 0);
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ABSENT.ASC"))
        << "the name stays for the next save";

    // Matches a dialog of whatever caption and still presses OK, so an unexpected box fails the
    // check on finish() instead of blocking the test.
    ModalAnswer none([](HWND window) { return isDialog(window); },
                     [](HWND box) { clickButton(box, IDOK); });
    restore(effect, settingsBlock(1, 0x00FF00, "PRESENT.ASC"));
    EXPECT_FALSE(none.finish()) << "no warning for a model that is there";
    // Compares whole passes with the reference, not just a count of lit pixels, so anything left
    // over from the failed load would show.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00));
}

TEST(MissingModel, AListedFileGoneBeforeItIsChosenWarnsToo) {
    const std::filesystem::path gone = writeModel("FLEETING.ASC", sampleModel("cube"));
    writeModel("STAYING.ASC", sampleModel("steps"));
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OrxMissingModelHost";
    RegisterClassA(&windowClass);
    HWND parent = CreateWindowExA(0, windowClass.lpszClassName, "host", WS_OVERLAPPEDWINDOW, 0, 0,
                                  400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    kwo::Effect effect = module().newEffect();
    HWND panel = effect.openConfigPanel(module().handle(), parent);
    ASSERT_NE(panel, nullptr);
    // Removed only after the panel has opened, so the list still offers a name whose file is gone.
    std::filesystem::remove(gone);

    // Does what a user's pick does. The search starts at the top (-1) and matches the whole entry.
    // CB_SETCURSEL sends the parent no notification, so CBN_SELCHANGE is sent by hand; without it
    // the panel would not learn of the choice.
    const auto choose = [&](const char* entry) {
        const LRESULT index =
            SendDlgItemMessageA(panel, 1001, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(entry));
        ASSERT_NE(index, CB_ERR) << entry << " is listed";
        SendDlgItemMessageA(panel, 1001, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(1001, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(panel, 1001)));
    };
    BoxSeen seen;
    ModalAnswer answer = answerWarning(seen, effect);
    choose("FLEETING.ASC");
    expectWarning(answer, seen);
    // The panel's route ends as restore() does: after the warning, nothing is drawn.
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 2)), 0);

    ModalAnswer none([](HWND window) { return isDialog(window); },
                     [](HWND box) { clickButton(box, IDOK); });
    choose("STAYING.ASC");
    EXPECT_FALSE(none.finish()) << "no warning for a model that is there";
    // No settings were restored in this test, so 0x00FF00 is the colour a new effect starts with.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("steps"), 80, 60, 1, 0x00FF00));
    // The panel goes first, because destroying the parent would destroy its child windows and
    // leave this handle stale.
    DestroyWindow(panel);
    DestroyWindow(parent);
}

} // namespace
