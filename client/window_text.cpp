/*
 * Reads window classes and texts through the wide Win32 calls; windowText and itemText pass what
 * they read through utf8FromWide.
 */
#include "window_text.hpp"

namespace kwo_client {

std::string utf8FromWide(const std::wstring& text) {
    // WideCharToMultiByte fails on a length of 0, so empty text is answered before it.
    if (text.empty()) {
        return {};
    }
    const int wideLength = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, out.data(), length, nullptr, nullptr);
    return out;
}

bool isDialog(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770";
}

std::string windowText(HWND window) {
    // One unit more than the reported length makes room for the terminating null; the resize then
    // cuts to what was copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return utf8FromWide(text);
}

std::string itemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? windowText(item) : std::string();
}

} // namespace kwo_client
