// host_ui.hpp on Windows: the system's own windows. The colour dialog and the
// message boxes are modal; a second thread answers them (modal_answer.hpp).
#include "tests/support/host_ui.hpp"
#include "tests/support/effect_driver.hpp"
#include "tests/windows/modal_answer.hpp"

#include <colordlg.h>
#include <gtest/gtest.h>

#include <mutex>

namespace effect_test {

namespace {

using namespace win_test;

constexpr char kHostClass[] = "OrxTestHost";

// The swatch painting itself into a picture of its own, every pixel read back.
std::set<COLORREF> printSwatch(HWND panel) {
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

bool isColourDialog(HWND window) {
    return isDialog(window) && GetDlgItem(window, COLOR_RED) != nullptr;
}

bool isMessageBox(HWND window) {
    return isDialog(window) && GetDlgItem(window, COLOR_RED) == nullptr;
}

ShownBox readBox(HWND box) {
    ShownBox shown{
        GetWindow(box, GW_OWNER), windowText(box), itemText(box, kwo_client::kMessageBoxText), {}};
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        HWND button = GetDlgItem(box, id);
        if (button != nullptr && IsWindowVisible(button)) {
            shown.buttons.push_back(id);
        }
    }
    return shown;
}

// Every message box of the process, for as long as it runs: noted, the
// action run while it is open, then OK pressed, as the stand-in does on Linux.
class BoxAnswerer {
  public:
    BoxAnswerer()
        : answer_(isMessageBox, [this](HWND box) {
              std::function<void()> action;
              {
                  std::lock_guard<std::mutex> guard(lock_);
                  shown_.push_back(readBox(box));
                  action = whileOpen_;
              }
              if (action) {
                  action();
              }
              clickButton(box, IDOK);
          }) {}

    std::vector<ShownBox> take() {
        const int leftOpen = answer_.leftOpen();
        EXPECT_EQ(leftOpen, reportedOpen_) << "a message box stayed open after OK";
        reportedOpen_ = leftOpen;
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<ShownBox> out;
        out.swap(shown_);
        return out;
    }
    void whileOpen(std::function<void()> action) {
        std::lock_guard<std::mutex> guard(lock_);
        whileOpen_ = std::move(action);
    }

  private:
    std::mutex lock_;
    std::vector<ShownBox> shown_;
    std::function<void()> whileOpen_;
    int reportedOpen_ = 0;
    ModalAnswer answer_; // last: it stops before the rest goes
};

// The box answerer runs from before the first test to after the last. It
// starts once the module is loaded: loading it starts system DLLs (the colour
// dialog's, the shell's) under the loader's lock, and their start-up waits for
// window locks that a thread amid its first window calls may hold while it
// waits for the loader.
std::unique_ptr<BoxAnswerer> boxAnswerer;

class BoxAnswering : public testing::Environment {
  public:
    void SetUp() override {
        module(); // the tests say so when it did not load
        boxAnswerer = std::make_unique<BoxAnswerer>();
    }
    void TearDown() override { boxAnswerer.reset(); }
};

testing::Environment* const boxAnswering = testing::AddGlobalTestEnvironment(new BoxAnswering);

} // namespace

HWND createHostWindow() {
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kHostClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND window = CreateWindowExA(0, kHostClass, "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    return window;
}

HWND parentOf(HWND window) {
    return GetParent(window);
}

bool hasVisibleStyle(HWND window) {
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool click(HWND dialog, int id) {
    if (GetDlgItem(dialog, id) == nullptr) {
        return false;
    }
    clickButton(dialog, id);
    return true;
}

bool choose(HWND panel, const std::string& entry) {
    const LRESULT index =
        SendDlgItemMessageA(panel, kModelList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(entry.c_str()));
    if (index == CB_ERR) {
        return false;
    }
    SendDlgItemMessageA(panel, kModelList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(kModelList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(panel, kModelList)));
    return true;
}

void paintPanel(HWND panel) {
    printSwatch(panel);
}

std::set<COLORREF> swatchColours(HWND panel) {
    return printSwatch(panel);
}

// Types the colour into the dialog's red, green and blue fields, then presses
// OK or Cancel.
struct ColourDialogs::Answerer {
    Answerer(COLORREF colour, bool ok)
        : answer(isColourDialog, [this, colour, ok](HWND dialog) {
              const auto field = [dialog](int id) {
                  return static_cast<BYTE>(GetDlgItemInt(dialog, id, nullptr, FALSE));
              };
              {
                  std::lock_guard<std::mutex> guard(lock);
                  seen.push_back({GetWindow(dialog, GW_OWNER),
                                  RGB(field(COLOR_RED), field(COLOR_GREEN), field(COLOR_BLUE))});
              }
              SetDlgItemInt(dialog, COLOR_RED, GetRValue(colour), FALSE);
              SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(colour), FALSE);
              SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(colour), FALSE);
              clickButton(dialog, ok ? IDOK : IDCANCEL);
          }) {}

    std::mutex lock;
    std::vector<ColourDialogSeen> seen;
    ModalAnswer answer; // last: it stops before the rest goes
};

ColourDialogs::ColourDialogs(COLORREF colour, bool ok)
    : answerer_(std::make_unique<Answerer>(colour, ok)) {}

ColourDialogs::~ColourDialogs() = default;

std::vector<ColourDialogSeen> ColourDialogs::finish() {
    answerer_->answer.finish();
    EXPECT_EQ(answerer_->answer.leftOpen(), 0) << "the answer did not close the colour dialog";
    std::lock_guard<std::mutex> guard(answerer_->lock);
    return answerer_->seen;
}

std::vector<ShownBox> shownBoxes() {
    return boxAnswerer->take();
}

void whileBoxOpen(std::function<void()> action) {
    boxAnswerer->whileOpen(std::move(action));
}

} // namespace effect_test
