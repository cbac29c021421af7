// The stand-in's windows: a dialog, its controls and the surfaces that
// owner-drawn controls paint on, kept in one registry so that every handle a
// caller passes in is checked before use.
#pragma once

#include "win32_standin/windows_subset.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace kwo_win32 {

enum class WindowKind { Host, Dialog, CheckBox, OwnerDrawButton, ComboBox };

// Pixels of an owner-drawn control, with the pen and brush selected into it.
struct DeviceContext {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
};

struct Window {
    WindowKind kind = WindowKind::Host;
    Window* parent = nullptr;
    int id = 0;
    std::string windowClass;
    DWORD style = 0;
    RECT dialogUnits{};
    std::string text;
    DLGPROC dialogProc = nullptr;
    std::vector<Window*> children;
    UINT checkState = BST_UNCHECKED;
    std::vector<std::string> entries;
    int selection = -1;
    DeviceContext surface;
};

// Every access to windows, their fields and the painting objects holds this lock;
// it is never held while a dialog procedure runs.
std::recursive_mutex& windowLock();
Window* findWindow(HWND handle);
Window* findChild(HWND dialog, int id);
bool isDeviceContext(HDC dc);
void initSurface(DeviceContext& surface, int width, int height);
void releaseSurface(DeviceContext& surface);

} // namespace kwo_win32
