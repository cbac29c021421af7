/*
 * Runs the configuration panel and passes each change to the instance held in dialogTarget.
 * openPanel sets that target before the dialog exists, and configDialogProc reads it anew for each
 * message, so an older panel follows the latest target too. Commands go through onCommand to the
 * check box, colour or model handling; a null target leaves the panel inert.
 */
#include "module/config_panel.hpp"

#include "module/model_effect.hpp"
#include "module/module_entry.hpp"

#include <cstring>

namespace orx_module {

std::atomic<ModelEffect*> dialogTarget{nullptr};
COLORREF customColors[16];

namespace {

constexpr char kModelPattern[] = "*.ASC";
constexpr int kPatternSize = 260;

void runColorDialog(HWND panel, ModelEffect& target) {
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = panel;
    choice.hInstance = nullptr;
    // The instance keeps 0x00RRGGBB while Win32 wants 0x00BBGGRR: 0xFF8000 becomes 0x0080FF here,
    // and the same swap turns the choice back.
    choice.rgbResult = swapRedBlue(target.color.load());
    choice.lpCustColors = customColors;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (ChooseColorA(&choice) != 0) {
        // The dialog is modal; the instance to change is the one targeted now.
        if (ModelEffect* now = dialogTarget.load()) {
            now->setColor(swapRedBlue(choice.rgbResult));
        }
    }
    // Done after a cancel as well; the repaint comes back as WM_DRAWITEM and reaches paintSwatch.
    InvalidateRect(GetDlgItem(panel, kColorSwatchId), nullptr, TRUE);
}

void paintSwatch(const DRAWITEMSTRUCT& item, const ModelEffect& target) {
    const COLORREF shown = swapRedBlue(target.color.load());
    // Pen and brush share one colour, so the rectangle shows no separate outline.
    HPEN pen = CreatePen(PS_SOLID, 0, shown);
    LOGBRUSH style{BS_SOLID, shown, 0};
    HBRUSH brush = CreateBrushIndirect(&style);
    HGDIOBJ oldPen = SelectObject(item.hDC, pen);
    HGDIOBJ oldBrush = SelectObject(item.hDC, brush);
    Rectangle(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    // The old objects go back in first, because a pen or brush must not be deleted while selected
    // into a device context.
    SelectObject(item.hDC, oldPen);
    SelectObject(item.hDC, oldBrush);
    DeleteObject(brush);
    DeleteObject(pen);
}

// List entries come from file names of fewer than 260 characters, so every
// entry fits a model name.
void loadSelectedModel(HWND panel, ModelEffect& target) {
    const LRESULT index = SendDlgItemMessageA(panel, kModelListId, CB_GETCURSEL, 0, 0);
    // Nothing is selected, so the instance keeps its model.
    if (index == CB_ERR) {
        return;
    }
    char name[kModelNameSize] = {};
    SendDlgItemMessageA(panel, kModelListId, CB_GETLBTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(name));
    target.chooseModel(name);
}

void onCommand(HWND panel, WPARAM wParam, ModelEffect& target) {
    const int control = LOWORD(wParam);
    const int notification = HIWORD(wParam);
    if (control == kEnableCheckBoxId) {
        // An indeterminate box reads as 2, so the state is reduced to 0 or 1.
        target.enabled.store(IsDlgButtonChecked(panel, kEnableCheckBoxId) != 0 ? 1 : 0);
    } else if (control == kColorSwatchId) {
        runColorDialog(panel, target);
    } else if (control == kModelListId && notification == CBN_SELCHANGE) {
        loadSelectedModel(panel, target);
    }
}

} // namespace

HWND openPanel(ModelEffect& target, HINSTANCE module, HWND parent) {
    // Stored before the dialog is created, because WM_INITDIALOG arrives during that call and
    // needs the target to fill the controls.
    dialogTarget.store(&target);
    return CreateDialogParamA(module, MAKEINTRESOURCEA(kPanelTemplateId), parent, configDialogProc,
                              0);
}

HWND ModelEffect::openConfigPanel(HINSTANCE module, HWND parent) {
    return openPanel(*this, module, parent);
}

// Clears the target only if it is still this effect. If A's panel and then B's were opened, A
// going away leaves B as the target. The exchange writes the value it found into expected, hence
// the local copy.
void forgetPanelTarget(ModelEffect* effect) {
    ModelEffect* expected = effect;
    dialogTarget.compare_exchange_strong(expected, nullptr);
}

// No model folder, or one too long to take the pattern, leaves the list empty.
void fillModelList(HWND panel) {
    ModelEffect* target = dialogTarget.load();
    char pattern[kPatternSize];
    if (target == nullptr || !joinModelPath(pattern, sizeof pattern, moduleFolder, kModelPattern)) {
        return;
    }

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        SendDlgItemMessageA(panel, kModelListId, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(found.cFileName));
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);

    char name[kModelNameSize];
    target->copyModelName(name);
    // A name not in the list gives CB_ERR, which is -1, and CB_SETCURSEL with -1 clears the
    // selection. Setting it this way sends no CBN_SELCHANGE, so opening the panel loads no model.
    const LRESULT index = SendDlgItemMessageA(panel, kModelListId, CB_FINDSTRINGEXACT, 0,
                                              reinterpret_cast<LPARAM>(name));
    SendDlgItemMessageA(panel, kModelListId, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// No exception leaves a window procedure: the system's caller could not take it.
INT_PTR CALLBACK configDialogProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        ModelEffect* target = dialogTarget.load();
        if (target == nullptr) {
            // Returning 1 for WM_INITDIALOG lets the system set the default keyboard focus.
            return message == WM_INITDIALOG ? 1 : 0;
        }
        switch (message) {
        case WM_INITDIALOG:
            if (target->enabled.load() != 0) {
                CheckDlgButton(panel, kEnableCheckBoxId, BST_CHECKED);
            }
            fillModelList(panel);
            return 1;
        case WM_COMMAND:
            onCommand(panel, wParam, *target);
            return 0;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item != nullptr && item->CtlID == kColorSwatchId) {
                paintSwatch(*item, *target);
            }
            return 0;
        }
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

} // namespace orx_module
