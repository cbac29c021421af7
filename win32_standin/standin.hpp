// What a test or a host program on Linux can do with the Win32 stand-in that
// a person would do on Windows: click controls, pick list entries, answer the
// colour dialog, look at message boxes and at painted pixels.
#pragma once

#include "win32_standin/windows_subset.hpp"

#include <functional>
#include <string>
#include <vector>

namespace kwo_win32 {

struct ShownMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Every message box shown since the last call, oldest first.
KWO_WIN32_API std::vector<ShownMessageBox> takeShownMessageBoxes();
// Runs while a message box is open, on the thread that shows it, before the
// box is answered with OK; null for none.
using MessageBoxWatcher = std::function<void(const ShownMessageBox&)>;
KWO_WIN32_API void watchMessageBoxes(MessageBoxWatcher watcher);

// Whether message boxes are also written to standard error (they are unless turned off).
KWO_WIN32_API void setMessageBoxEcho(bool echo);

// The Linux path of a Windows-style path ('\\' for '/'), its last part matched
// without regard to letter case when no entry has that exact name, as Windows
// opens files.
KWO_WIN32_API std::string linuxPath(const char* windowsPath);

// Text as an upper-case list (CBS_UPPERCASE) shows it and as names are
// matched without regard to case, as a Windows-1252 system does it: its
// letters in upper case ("théière.asc" is "THÉIÈRE.ASC"), the rest as it is.
KWO_WIN32_API std::string upperCaseText(std::string text);

// The user's part in the colour dialog: the answer sees the structure as the
// caller filled it, may change the colour and the custom colours, and returns
// nonzero for OK. With no answer set, every colour dialog is cancelled.
using ColorDialogAnswer = std::function<BOOL(CHOOSECOLORA&)>;
KWO_WIN32_API void answerColorDialogs(ColorDialogAnswer answer);

// A top-level window that can parent dialogs, as a host's own window would.
KWO_WIN32_API HWND createHostWindow();

struct ControlInfo {
    int id;
    std::string windowClass; // "button" or "combobox"
    DWORD style;
    RECT dialogUnits; // left, top, right, bottom
    std::string text;
};
KWO_WIN32_API std::vector<ControlInfo> dialogControls(HWND dialog);
KWO_WIN32_API DWORD windowStyle(HWND window);
KWO_WIN32_API HWND windowParent(HWND window);

// A click on a button: a check box toggles first; the dialog gets WM_COMMAND
// with BN_CLICKED.
KWO_WIN32_API BOOL clickButton(HWND dialog, int id);
// The user picks entry index of a drop-down list: selection, then CBN_SELCHANGE.
KWO_WIN32_API BOOL chooseListEntry(HWND dialog, int id, int index);
KWO_WIN32_API std::vector<std::string> listEntries(HWND dialog, int id);

// Paints every owner-drawn control of a dialog, as when it is first shown.
KWO_WIN32_API void paintDialog(HWND dialog);
// A control's surface in pixels, and one pixel of it as last painted.
KWO_WIN32_API RECT controlPixels(HWND control);
KWO_WIN32_API COLORREF controlPixel(HWND control, int x, int y);
// Pens and brushes created and not yet deleted, in the whole process.
KWO_WIN32_API int liveGdiObjects();

} // namespace kwo_win32
