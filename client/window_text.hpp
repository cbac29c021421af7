// Windows only: what a window says, as UTF-8, read through the wide calls;
// kwo-host reads the boxes the effect shows with these, and the tests the
// windows they answer.
#pragma once

#include <windows.h>

#include <string>

namespace kwo_client {

// The control of a message box that holds its text.
inline constexpr int kMessageBoxText = 0xFFFF;

std::string utf8FromWide(const std::wstring& text);
// The window class of dialog boxes, message boxes among them.
bool isDialog(HWND window);
std::string windowText(HWND window);
std::string itemText(HWND dialog, int id);

} // namespace kwo_client
