// What surrounds the module while a host runs it: the host's window, a person
// working the panel's controls and answering the colour dialog, and the
// message boxes the module shows. One interface for the module's tests on
// both platforms: on Linux the Win32 stand-in plays the system
// (tests/linux/host_ui.cpp); on Windows the system's own windows are worked
// from a second thread while the thread that opened them waits in their modal
// loop (tests/windows/host_ui.cpp).
#pragma once

#include "module/win32.hpp"

// After the Win32 names it takes its styles from.
#include "resources/config_panel.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace effect_test {

// The panel's controls, as dialog template 109 numbers them.
inline constexpr int kCheckBox = orx_dialog::IDC_ENABLE_CHECK_BOX;
inline constexpr int kModelList = orx_dialog::IDC_MODEL_LIST;
inline constexpr int kSwatch = orx_dialog::IDC_COLOR_SWATCH;

// A settings colour (0x00RRGGBB) in the system's order (0x00BBGGRR).
constexpr COLORREF systemColour(std::uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// A top-level window as a host's own, shown; DestroyWindow ends it.
HWND createHostWindow();
// The window a panel is a child of.
HWND parentOf(HWND window);
// Whether the window itself carries WS_VISIBLE, whatever its parent's state.
bool hasVisibleStyle(HWND window);

// A click on a dialog's button, a check box toggling first; false when the
// dialog has no such control.
bool click(HWND dialog, int id);
// The user picks the model list's entry of that text: the selection moves,
// the panel hears of it. False when the text is not listed.
bool choose(HWND panel, const std::string& entry);
// The owner-drawn swatch paints itself, as when the panel is first shown.
void paintPanel(HWND panel);
// Every pixel colour of the swatch (0x00BBGGRR). On the stand-in the swatch
// as it last painted itself; Windows keeps no picture of a hidden window, so
// there the swatch paints itself anew for the look.
std::set<COLORREF> swatchColours(HWND panel);

// The model list's entries in its order, and the selected one ("(none)").
std::vector<std::string> listEntries(HWND panel);
std::string selectedEntry(HWND panel);

// What a colour dialog showed when it came up: the window that owns it (as
// the system settles it, the top-level window of the one the module named)
// and the colour it opened on.
struct ColourDialogSeen {
    HWND owner = nullptr;
    COLORREF shown = 0;
};

// Answers every colour dialog opened from now until finish(): the user sets
// `colour` and presses OK, or Cancel when `ok` is false.
class ColourDialogs {
  public:
    ColourDialogs(COLORREF colour, bool ok);
    ~ColourDialogs();
    ColourDialogs(const ColourDialogs&) = delete;
    ColourDialogs& operator=(const ColourDialogs&) = delete;

    // Stops answering; the dialogs answered, oldest first.
    std::vector<ColourDialogSeen> finish();

    struct Answerer;

  private:
    std::unique_ptr<Answerer> answerer_;
};

// A message box as it was shown; the buttons by their command ids (IDOK...).
struct ShownBox {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    std::vector<int> buttons;
};

// Every message box of the process shown since the last call, oldest first.
// Each is answered with OK as it comes up, on Linux by the stand-in, on
// Windows by a thread of the test program that watches for them.
std::vector<ShownBox> shownBoxes();
// Runs while each message box is open, before it is answered; null for none.
void whileBoxOpen(std::function<void()> action);

// The one box shown since the last call is the effect's "Warning", saying
// `text`: a missing model's words, or the reader's message for a malformed one.
void expectWarning(const std::string& text);
void expectMissingModelWarning();

} // namespace effect_test
