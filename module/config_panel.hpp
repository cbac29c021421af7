// The configuration panel: dialog 109 with the on/off check box, the colour
// swatch and the list of the model folder's files. Every change goes to the
// instance at once; the panel keeps no state of its own.
#pragma once

#include "module/win32.hpp"

// After the Win32 names it takes its styles from.
#include "resources/config_panel.hpp"

#include <atomic>
#include <cstdint>

namespace orx_module {

class ModelEffect;

// As the resource script numbers them.
inline constexpr int kPanelTemplateId = orx_dialog::IDD_CONFIG_PANEL;
inline constexpr int kEnableCheckBoxId = orx_dialog::IDC_ENABLE_CHECK_BOX;
inline constexpr int kModelListId = orx_dialog::IDC_MODEL_LIST;
inline constexpr int kColorSwatchId = orx_dialog::IDC_COLOR_SWATCH;

// All panels act on the instance whose panel was opened last.
extern std::atomic<ModelEffect*> dialogTarget;
// The colour dialog's custom colours, shared by every instance (0x00BBGGRR).
extern COLORREF customColors[16];

// 0x00RRGGBB <-> 0x00BBGGRR: swaps the lowest and the third byte.
constexpr std::uint32_t swapRedBlue(std::uint32_t c) {
    return ((c & 0xFF) << 16) | ((c >> 16) & 0xFF) | (c & 0xFF00);
}

HWND openPanel(ModelEffect& target, HINSTANCE module, HWND parent);
INT_PTR CALLBACK configDialogProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
void fillModelList(HWND panel);
// An instance that goes away stops being the panels' target.
void forgetPanelTarget(ModelEffect* effect);

} // namespace orx_module
