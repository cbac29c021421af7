// host_ui.hpp on Linux: the Win32 stand-in's windows, colour dialog and
// message boxes, worked through its test interface.
#include "tests/support/host_ui.hpp"
#include "win32_standin/standin.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace effect_test {

namespace {

// The tests read every message box through shownBoxes(); none go to stderr.
const bool quiet = (kwo_win32::setMessageBoxEcho(false), true);

// The buttons of each plain message box type, MB_OK (0) to MB_RETRYCANCEL (5).
// A type with any other bits (an icon, a modality) shows none here, so that a
// check of the buttons also sees those bits.
std::vector<int> buttonsOf(UINT type) {
    constexpr int ok = 1, cancel = 2, abort = 3, retry = 4, ignore = 5, yes = 6, no = 7;
    const std::vector<int> sets[] = {
        {ok}, {ok, cancel}, {abort, retry, ignore}, {cancel, yes, no}, {yes, no}, {cancel, retry},
    };
    return type < std::size(sets) ? sets[type] : std::vector<int>{};
}

HWND topLevelOf(HWND window) {
    while (HWND parent = kwo_win32::windowParent(window)) {
        window = parent;
    }
    return window;
}

} // namespace

HWND createHostWindow() {
    return kwo_win32::createHostWindow();
}

HWND parentOf(HWND window) {
    return kwo_win32::windowParent(window);
}

bool hasVisibleStyle(HWND window) {
    return (kwo_win32::windowStyle(window) & WS_VISIBLE) != 0;
}

bool click(HWND dialog, int id) {
    return kwo_win32::clickButton(dialog, id) != FALSE;
}

bool choose(HWND panel, const std::string& entry) {
    const std::vector<std::string> entries = listEntries(panel);
    const auto at = std::find(entries.begin(), entries.end(), entry);
    return at != entries.end() &&
           kwo_win32::chooseListEntry(panel, kModelList, static_cast<int>(at - entries.begin()));
}

void paintPanel(HWND panel) {
    kwo_win32::paintDialog(panel);
}

std::set<COLORREF> swatchColours(HWND panel) {
    HWND swatch = GetDlgItem(panel, kSwatch);
    const RECT size = kwo_win32::controlPixels(swatch);
    std::set<COLORREF> seen;
    for (int y = 0; y < size.bottom; ++y) {
        for (int x = 0; x < size.right; ++x) {
            seen.insert(kwo_win32::controlPixel(swatch, x, y));
        }
    }
    return seen;
}

struct ColourDialogs::Answerer {
    std::mutex lock;
    std::vector<ColourDialogSeen> seen;
};

ColourDialogs::ColourDialogs(COLORREF colour, bool ok) : answerer_(std::make_unique<Answerer>()) {
    kwo_win32::answerColorDialogs([answerer = answerer_.get(), colour, ok](CHOOSECOLORA& choice) {
        std::lock_guard<std::mutex> guard(answerer->lock);
        answerer->seen.push_back({topLevelOf(choice.hwndOwner), choice.rgbResult});
        choice.rgbResult = colour;
        return ok ? TRUE : FALSE;
    });
}

ColourDialogs::~ColourDialogs() {
    finish();
}

std::vector<ColourDialogSeen> ColourDialogs::finish() {
    kwo_win32::answerColorDialogs(nullptr);
    std::lock_guard<std::mutex> guard(answerer_->lock);
    return answerer_->seen;
}

std::vector<ShownBox> shownBoxes() {
    (void)quiet;
    std::vector<ShownBox> boxes;
    for (const kwo_win32::ShownMessageBox& box : kwo_win32::takeShownMessageBoxes()) {
        boxes.push_back({box.owner, box.caption, box.text, buttonsOf(box.type)});
    }
    return boxes;
}

void whileBoxOpen(std::function<void()> action) {
    if (!action) {
        kwo_win32::watchMessageBoxes(nullptr);
        return;
    }
    kwo_win32::watchMessageBoxes(
        [action = std::move(action)](const kwo_win32::ShownMessageBox&) { action(); });
}

} // namespace effect_test
