// Dialogs from the module's template 109 and their three kinds of control:
// an auto check box, an owner-drawn button and a sorted, upper-case drop-down
// list. Messages are delivered at once on the calling thread; painting an
// owner-drawn control sends WM_DRAWITEM straight away instead of waiting for
// the next paint cycle.
#include "win32_standin/paths.hpp"
#include "win32_standin/standin.hpp"
#include "win32_standin/window_registry.hpp"

// After the Win32 names it takes its styles from.
#include "resources/config_panel.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kwo_win32::Window;
using kwo_win32::WindowKind;

using orx_dialog::DialogControl;
using orx_dialog::DialogUnits;

// The one template there is, the module's dialog 109, as its resource
// script gives it (resources/config_panel.rc).
using orx_dialog::kDialogControls;
using orx_dialog::kDialogId;
using orx_dialog::kDialogStyle;

RECT rectOf(const DialogUnits& units) {
    return RECT{units.x, units.y, units.x + units.width, units.y + units.height};
}

// Dialog base units of 8-point MS Sans Serif at 96 dots per inch.
constexpr int kBaseUnitX = 6;
// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. Integer division drops the fraction: 50 units across give 50 * 6 / 4 = 75 pixels, and 14
// units down give 14 * 13 / 8 = 22.
constexpr int kBaseUnitY = 13;
int unitsToPixelsX(int units) {
    return units * kBaseUnitX / 4;
}
int unitsToPixelsY(int units) {
    return units * kBaseUnitY / 8;
}

// Owns the windows. Each key is the window's own address, which also serves as its HWND, so a
// handle can be checked by lookup without being dereferenced. Callers hold windowLock().
std::map<Window*, std::unique_ptr<Window>>& windows() {
    static std::map<Window*, std::unique_ptr<Window>> all;
    return all;
}

// Moving the unique_ptr into the map does not move the Window itself, so the raw pointer stays
// valid until the entry is erased.
Window* addWindow(std::unique_ptr<Window> window) {
    Window* raw = window.get();
    windows()[raw] = std::move(window);
    return raw;
}

HWND handleOf(Window* window) {
    return reinterpret_cast<HWND>(window);
}

WindowKind kindOf(DWORD style, const char* windowClass) {
    if (std::strcmp(windowClass, "combobox") == 0) {
        return WindowKind::ComboBox;
    }
    // The low four bits of a button style are a type number, not separate flags, so they are
    // compared as a whole. Whatever is neither a combobox nor owner-drawn counts as a check box.
    return (style & 0xF) == BS_OWNERDRAW ? WindowKind::OwnerDrawButton : WindowKind::CheckBox;
}

Window* makeControl(Window* dialog, const DialogControl& control) {
    auto window = std::make_unique<Window>();
    window->kind = kindOf(control.style, control.windowClass);
    window->parent = dialog;
    window->id = control.id;
    window->windowClass = control.windowClass;
    window->style = control.style;
    window->dialogUnits = rectOf(control.units);
    window->text = control.text;
    if (window->kind == WindowKind::OwnerDrawButton) {
        // initSurface registers the surface by its address. The Window is already at its final
        // place on the heap here, and only its owner moves afterwards.
        kwo_win32::initSurface(window->surface, unitsToPixelsX(control.units.width),
                               unitsToPixelsY(control.units.height));
    }
    Window* raw = addWindow(std::move(window));
    dialog->children.push_back(raw);
    return raw;
}

// Children go first, because erasing the map entry frees the window together with its child list.
// The window is not taken out of its parent's list here; DestroyWindow does that beforehand for
// the top of the tree, and below it the parents are freed as well.
void destroyTree(Window* window) {
    for (Window* child : window->children) {
        destroyTree(child);
    }
    kwo_win32::releaseSurface(window->surface);
    windows().erase(window);
}

// The system's sorted list orders entries as its string comparison does. For
// the characters of upper-case file names: punctuation first, in this order,
// then digits, then letters. Hyphens and apostrophes are passed over and only
// break ties: the entry whose first one stands later comes first, and at the
// same place an apostrophe before a hyphen. Bytes not listed follow, in byte
// order.
constexpr char kSortOrder[] = " !#$%&(),.;@[]^_`{}~+=0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kTieBreakers[] = "'-";

// Listed characters rank from 1, so that 0 stays free as the end mark in sortKey: a space gets 1,
// '0' gets 23 and 'A' gets 33. The array size counts the closing null, so unlisted bytes start
// above the last listed rank. strchr also finds that null, hence the separate test for '\0'.
int sortRank(unsigned char c) {
    const char* at = std::strchr(kSortOrder, c);
    return c != '\0' && at != nullptr ? static_cast<int>(at - kSortOrder) + 1
                                      : static_cast<int>(sizeof kSortOrder) + c;
}

// The ranks of the characters that count, a 0 that ends them (so that a
// prefix comes first), then each tie-breaker as its place among the counted
// characters, negated, and its own rank.
std::vector<int> sortKey(const std::string& entry) {
    // "AB" gives {33, 34, 0}, "AB-" gives {33, 34, 0, -2, 1} and "A-B" gives {33, 34, 0, -1, 1},
    // which is also the order they sort in. "ABC" gives {33, 34, 35, 0} and follows them all,
    // since 35 is greater than the end mark 0.
    std::vector<int> key;
    std::vector<int> ties;
    for (const char c : entry) {
        if (const char* tie = std::strchr(kTieBreakers, c); c != '\0' && tie != nullptr) {
            ties.push_back(-static_cast<int>(key.size()));
            ties.push_back(static_cast<int>(tie - kTieBreakers));
        } else {
            key.push_back(sortRank(static_cast<unsigned char>(c)));
        }
    }
    key.push_back(0);
    key.insert(key.end(), ties.begin(), ties.end());
    return key;
}

// Entries are upper case, as the list shows them.
LRESULT addString(Window& list, const char* text) {
    const std::string entry = kwo_win32::upperCaseText(text);
    const std::vector<int> key = sortKey(entry);
    // upper_bound places an entry with an equal key behind those already there, so duplicates are
    // kept in the order they were added. It relies on the list being sorted by sortKey already,
    // which holds as long as entries are added only through here.
    auto at = std::upper_bound(
        list.entries.begin(), list.entries.end(), key,
        [](const std::vector<int>& added, const std::string& old) { return added < sortKey(old); });
    const auto index = at - list.entries.begin();
    list.entries.insert(at, entry);
    // Keeps the same entry selected when the new one lands at or before it: with selection 1 and
    // an insertion at 0, the selection becomes 2. A selection of -1 is below any index and stays
    // -1.
    if (list.selection >= index) {
        ++list.selection;
    }
    return index;
}

// The search starts behind the given index and wraps round to it.
LRESULT findStringExact(const Window& list, WPARAM start, const char* text) {
    const auto count = static_cast<LRESULT>(list.entries.size());
    if (count == 0) {
        return CB_ERR;
    }
    // A start of -1 or one out of range begins at entry 0. With three entries and start 1 the
    // order is 2, 0, 1; with start 2, first is 3 and the modulo takes it back to 0.
    const LRESULT first = static_cast<LRESULT>(start) < 0 || static_cast<LRESULT>(start) >= count
                              ? 0
                              : static_cast<LRESULT>(start) + 1;
    for (LRESULT step = 0; step < count; ++step) {
        const LRESULT index = (first + step) % count;
        if (kwo_win32::equalIgnoringCase(list.entries[static_cast<std::size_t>(index)], text)) {
            return index;
        }
    }
    return CB_ERR;
}

LRESULT comboMessage(Window& list, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto count = static_cast<LRESULT>(list.entries.size());
    // Narrowing to int first brings back a negative index such as -1, whether or not the caller
    // sign-extended it to the width of WPARAM.
    const auto index = static_cast<LRESULT>(static_cast<int>(wParam));
    switch (message) {
    case CB_ADDSTRING:
        return lParam == 0 ? CB_ERR : addString(list, reinterpret_cast<const char*>(lParam));
    case CB_GETCOUNT:
        return count;
    case CB_FINDSTRINGEXACT:
        return lParam == 0 ? CB_ERR
                           : findStringExact(list, wParam, reinterpret_cast<const char*>(lParam));
    case CB_SETCURSEL:
        // An index out of range clears the selection. The answer is then CB_ERR, even when the
        // caller passed -1 to clear it on purpose.
        list.selection = index >= 0 && index < count ? static_cast<int>(index) : -1;
        return list.selection < 0 ? CB_ERR : list.selection;
    case CB_GETCURSEL:
        return list.selection < 0 ? CB_ERR : list.selection;
    case CB_GETLBTEXT: {
        if (index < 0 || index >= count || lParam == 0) {
            return CB_ERR;
        }
        const std::string& entry = list.entries[static_cast<std::size_t>(index)];
        // Copies the closing null too, and the message carries no buffer size: the caller's buffer
        // must hold one byte more than the length returned.
        std::memcpy(reinterpret_cast<char*>(lParam), entry.c_str(), entry.size() + 1);
        return static_cast<LRESULT>(entry.size());
    }
    default:
        return 0;
    }
}

// Copies the procedure's address under the lock and calls it after this guard is gone, so that the
// dialog's code does not run inside the guarded block and can call back into these functions. An
// unknown window, or one without a procedure such as the host window, answers 0.
INT_PTR sendToDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
        Window* window = kwo_win32::findWindow(dialog);
        if (window == nullptr || window->dialogProc == nullptr) {
            return 0;
        }
        proc = window->dialogProc;
    }
    return proc(dialog, message, wParam, lParam);
}

// Erases an owner-drawn control to the button face and asks its dialog to paint it.
void paintControl(HWND control) {
    DRAWITEMSTRUCT item{};
    HWND dialog = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
        Window* window = kwo_win32::findWindow(control);
        if (window == nullptr || window->kind != WindowKind::OwnerDrawButton) {
            return;
        }
        // Every paint starts from a clean button face, so nothing of an earlier drawing shows
        // through where the dialog leaves pixels alone.
        std::fill(window->surface.pixels.begin(), window->surface.pixels.end(), 0xF0F0F0);
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(window->id);
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = control;
        // The device context handle is the address of the control's surface, so it is good only
        // while the control exists.
        item.hDC = reinterpret_cast<HDC>(&window->surface);
        item.rcItem = RECT{0, 0, window->surface.width, window->surface.height};
        dialog = handleOf(window->parent);
    }
    // item lives on this stack frame. That is enough because the message is handled before
    // sendToDialog returns, but the dialog must not keep the pointer.
    sendToDialog(dialog, WM_DRAWITEM, static_cast<WPARAM>(item.CtlID),
                 reinterpret_cast<LPARAM>(&item));
}

} // namespace

namespace kwo_win32 {

// One lock covers the windows here and the pens, brushes and surfaces of the GDI functions.
// findWindow and findChild do not take it themselves, so their callers must hold it for as long as
// they use the pointer they get.
std::recursive_mutex& windowLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Compares the address with the registered ones and never reads through it, so a null handle or
// that of a destroyed window gives nullptr.
Window* findWindow(HWND handle) {
    auto* window = reinterpret_cast<Window*>(handle);
    return windows().count(window) != 0 ? window : nullptr;
}

// Looks at direct children only and returns the first with this id.
Window* findChild(HWND dialog, int id) {
    Window* window = findWindow(dialog);
    if (window == nullptr) {
        return nullptr;
    }
    for (Window* child : window->children) {
        if (child->id == id) {
            return child;
        }
    }
    return nullptr;
}

// Makes a window with no parent and no dialog procedure. It serves as the registered parent that
// CreateDialogParamA insists on, and destroying it takes its dialogs along.
HWND createHostWindow() {
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    auto window = std::make_unique<Window>();
    window->kind = WindowKind::Host;
    window->windowClass = "host";
    window->style = WS_VISIBLE;
    return handleOf(addWindow(std::move(window)));
}

std::vector<ControlInfo> dialogControls(HWND dialog) {
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    std::vector<ControlInfo> out;
    if (Window* window = findWindow(dialog)) {
        for (const Window* child : window->children) {
            out.push_back(
                {child->id, child->windowClass, child->style, child->dialogUnits, child->text});
        }
    }
    return out;
}

DWORD windowStyle(HWND handle) {
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    const Window* window = findWindow(handle);
    return window != nullptr ? window->style : 0;
}

HWND windowParent(HWND handle) {
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    const Window* window = findWindow(handle);
    return window != nullptr ? handleOf(window->parent) : nullptr;
}

// Works a button as a user does: state first, then the notification. The result tells whether
// there was a button to click, not what the dialog made of it.
BOOL clickButton(HWND dialog, int id) {
    HWND control = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        Window* button = findChild(dialog, id);
        if (button == nullptr || button->kind == WindowKind::ComboBox) {
            return 0;
        }
        if (button->kind == WindowKind::CheckBox) {
            // The box flips before WM_COMMAND goes out, so a dialog that asks IsDlgButtonChecked
            // in its handler gets the new state. An owner-drawn button has no state to flip and is
            // only reported.
            button->checkState = button->checkState == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        }
        control = handleOf(button);
    }
    sendToDialog(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return 1;
}

// Unlike CB_SETCURSEL, which changes the selection silently, this also sends CBN_SELCHANGE, even
// if the entry was selected already. An index out of range changes nothing and sends nothing.
BOOL chooseListEntry(HWND dialog, int id, int index) {
    HWND control = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        Window* list = findChild(dialog, id);
        if (list == nullptr || list->kind != WindowKind::ComboBox || index < 0 ||
            index >= static_cast<int>(list->entries.size())) {
            return 0;
        }
        list->selection = index;
        control = handleOf(list);
    }
    sendToDialog(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
    return 1;
}

std::vector<std::string> listEntries(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    const Window* list = findChild(dialog, id);
    return list != nullptr ? list->entries : std::vector<std::string>{};
}

void paintDialog(HWND dialog) {
    // The handles are gathered first because painting runs the dialog's procedure, which may
    // change the child list. A control destroyed in the meantime is no longer found by
    // paintControl and is passed over.
    std::vector<HWND> ownerDrawn;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        if (Window* window = findWindow(dialog)) {
            for (Window* child : window->children) {
                if (child->kind == WindowKind::OwnerDrawButton) {
                    ownerDrawn.push_back(handleOf(child));
                }
            }
        }
    }
    for (HWND control : ownerDrawn) {
        paintControl(control);
    }
}

RECT controlPixels(HWND control) {
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    const Window* window = findWindow(control);
    return window != nullptr ? RECT{0, 0, window->surface.width, window->surface.height}
                             : RECT{0, 0, 0, 0};
}

COLORREF controlPixel(HWND control, int x, int y) {
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    const Window* window = findWindow(control);
    if (window == nullptr || x < 0 || y < 0 || x >= window->surface.width ||
        y >= window->surface.height) {
        return 0xFFFFFFFF; // CLR_INVALID
    }
    // Pixels are stored row by row: on a surface 75 wide, x = 3 and y = 2 is element 2 * 75 + 3 =
    // 153.
    return window->surface
        .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(window->surface.width) +
                static_cast<std::size_t>(x)];
}

} // namespace kwo_win32

extern "C" {

// Builds the dialog and all its controls under the lock, then sends WM_INITDIALOG outside it. An
// unknown template or parent gives nullptr before anything is made. The template name is a number
// in a pointer's place, so its value is compared and never read as text.
HWND CreateDialogParamA(HINSTANCE /*instance*/, LPCSTR templateName, HWND parent,
                        DLGPROC dialogProc, LPARAM initParam) {
    HWND dialog = nullptr;
    HWND firstControl = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
        // Only template 109 exists, and a child dialog needs a parent.
        if (reinterpret_cast<ULONG_PTR>(templateName) != static_cast<ULONG_PTR>(kDialogId) ||
            kwo_win32::findWindow(parent) == nullptr) {
            return nullptr;
        }
        auto window = std::make_unique<Window>();
        window->kind = WindowKind::Dialog;
        window->parent = kwo_win32::findWindow(parent);
        window->windowClass = "#32770";
        window->style = kDialogStyle;
        window->dialogUnits = rectOf(orx_dialog::kDialogUnits);
        window->dialogProc = dialogProc;
        Window* raw = addWindow(std::move(window));
        // The parent's list is what lets destroyTree reach this dialog when the parent is
        // destroyed.
        raw->parent->children.push_back(raw);
        for (const DialogControl& control : kDialogControls) {
            makeControl(raw, control);
        }
        dialog = handleOf(raw);
        firstControl = handleOf(raw->children.front());
    }
    // Comes last so that the procedure finds every control in place when it fills them. Its result
    // is not used, so no focus is set from it.
    sendToDialog(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), initParam);
    return dialog;
}

BOOL DestroyWindow(HWND handle) {
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    Window* window = kwo_win32::findWindow(handle);
    if (window == nullptr) {
        return 0;
    }
    // The parent must forget the window before it is freed, or its child list would keep a
    // dangling pointer for the next walk. The dialog procedure gets no message about the
    // destruction.
    if (window->parent != nullptr) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    destroyTree(window);
    return 1;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    Window* button = kwo_win32::findChild(dialog, id);
    if (button == nullptr || button->kind != WindowKind::CheckBox) {
        return 0;
    }
    // Sets the state without sending BN_CLICKED, so a dialog can set up its box without seeing a
    // click.
    button->checkState = check;
    return 1;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    const Window* button = kwo_win32::findChild(dialog, id);
    // An unknown id, or a control that is no check box, reads as 0, the same as an unchecked box.
    return button != nullptr && button->kind == WindowKind::CheckBox ? button->checkState : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    Window* control = kwo_win32::findChild(dialog, id);
    if (control == nullptr || control->kind != WindowKind::ComboBox) {
        return 0;
    }
    // Runs with the lock held, which is fine because comboMessage only touches the list and never
    // calls the dialog procedure.
    return comboMessage(*control, message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    return handleOf(kwo_win32::findChild(dialog, id));
}

// Paints before it returns, so a dialog must not invalidate a control while handling that
// control's WM_DRAWITEM: the two would call each other without end. For a registered window that
// is not owner-drawn nothing is painted, yet the result is still 1.
BOOL InvalidateRect(HWND window, const RECT* /*rect*/, BOOL /*erase*/) {
    {
        std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
        if (kwo_win32::findWindow(window) == nullptr) {
            return 0;
        }
    }
    paintControl(window);
    return 1;
}

} // extern "C"
