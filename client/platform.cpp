#include "platform.hpp"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
// windows.h comes first.
#include <fcntl.h>
#include <io.h>

#include "window_text.hpp"
#else
#include "win32_standin/standin.hpp"

#include <fcntl.h>
#include <unistd.h>
#endif

namespace kwo_client {

#if defined(_WIN32)

std::optional<std::string> codePageText(const std::filesystem::path& name) {
    const std::wstring wide = name.native();
    // WideCharToMultiByte fails on a length of zero, which would look like a name the code page
    // cannot hold.
    if (wide.empty()) {
        return std::string();
    }
    const int wideLength = static_cast<int>(wide.size());
    // A UTF-8 code page holds everything, and takes neither flag nor default.
    const bool utf8 = GetACP() == CP_UTF8;
    // Without this flag a character may turn into a lookalike without usedDefault being set, and
    // the text would name a different file.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    // This call only measures. As the input length is explicit, no terminator is counted and the
    // string gets exactly the name's bytes.
    const int length =
        WideCharToMultiByte(CP_ACP, flags, wide.data(), wideLength, nullptr, 0, nullptr, used);
    if (length <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), wideLength, text.data(), length, nullptr, used);
    return usedDefault ? std::nullopt : std::optional<std::string>(text);
}

std::filesystem::path pathFromCodePage(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int textLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), textLength, nullptr, 0);
    // A failed measurement gives 0, which ends as an empty path.
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), textLength, wide.data(), length);
    return std::filesystem::path(wide);
}

std::string codePageDescription() {
    return "code page " + std::to_string(GetACP());
}

std::filesystem::path codePagePath(const std::filesystem::path& path) {
    if (codePageText(path)) {
        return path;
    }
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), size);
    // The measured size includes the terminator, the length of a successful copy does not: a short
    // path of 12 characters gives size 13, then length 12. A length of size or more means the path
    // grew between the calls.
    if (length == 0 || length >= size) {
        return {};
    }
    shortPath.resize(length);
    const std::filesystem::path out(shortPath);
    // A short name can itself hold characters outside the code page, so it is tested again.
    return codePageText(out) ? out : std::filesystem::path();
}

MutedStandardOutput::MutedStandardOutput() {
    // Text printed before the muting is still buffered and belongs to the real output.
    std::fflush(stdout);
    const int quiet = _open("NUL", _O_WRONLY);
    if (quiet < 0) {
        return;
    }
    // Keeps the real output reachable for the destructor. If this fails, saved_ stays -1 and
    // output is not redirected.
    saved_ = _dup(_fileno(stdout));
    if (saved_ >= 0) {
        _dup2(quiet, _fileno(stdout));
    }
    _close(quiet);
}

MutedStandardOutput::~MutedStandardOutput() {
    if (saved_ >= 0) {
        // Flushed while still redirected; otherwise text buffered during the muting would appear
        // on the restored output.
        std::fflush(stdout);
        _dup2(saved_, _fileno(stdout));
        _close(saved_);
    }
}

namespace {

// The hook sees only this thread's windows: the thread that drives the effect.
thread_local HHOOK boxHook = nullptr;
thread_local std::vector<std::string> answeredBoxes;
// The boxes answered and not yet gone: a box can be activated again before
// its OK arrives (on a busy system), and is still one box.
thread_local std::vector<HWND> openBoxes;

// Other dialogs lack the message text control and are left alone.
bool isMessageBox(HWND window) {
    return isDialog(window) && GetDlgItem(window, kMessageBoxText) != nullptr;
}

// Each box is read and closed as it comes up, before anyone has to see it.
LRESULT CALLBACK answerMessageBox(int code, WPARAM wParam, LPARAM lParam) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    const auto open = std::find(openBoxes.begin(), openBoxes.end(), window);
    if (code == HCBT_ACTIVATE && open == openBoxes.end() && isMessageBox(window)) {
        answeredBoxes.push_back(windowText(window) + ": " + itemText(window, kMessageBoxText));
        openBoxes.push_back(window);
        // Posted rather than sent, so the box handles its OK from its own message loop once
        // activation is over.
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    } else if (code == HCBT_DESTROYWND && open != openBoxes.end()) {
        // Windows may reuse a window handle; a stale entry would make a later box with that handle
        // go unanswered.
        openBoxes.erase(open);
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

} // namespace

void quietMessageBoxes() {
    // A repeated call keeps the installed hook, while a failed installation leaves null and lets
    // the next call try again.
    if (boxHook == nullptr) {
        boxHook = SetWindowsHookExW(WH_CBT, answerMessageBox, nullptr, GetCurrentThreadId());
    }
}

std::vector<std::string> takeMessageBoxes() {
    std::vector<std::string> out;
    out.swap(answeredBoxes);
    return out;
}

#else

std::optional<std::string> codePageText(const std::filesystem::path& name) {
    return name.string();
}

std::filesystem::path pathFromCodePage(const std::string& text) {
    return std::filesystem::path(text);
}

std::string codePageDescription() {
    return "UTF-8";
}

std::filesystem::path codePagePath(const std::filesystem::path& path) {
    return path;
}

MutedStandardOutput::MutedStandardOutput() {
    // The order matters as on Windows: flush, save the descriptor, then redirect.
    std::fflush(stdout);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet < 0) {
        return;
    }
    saved_ = ::dup(STDOUT_FILENO);
    if (saved_ >= 0) {
        ::dup2(quiet, STDOUT_FILENO);
    }
    ::close(quiet);
}

MutedStandardOutput::~MutedStandardOutput() {
    if (saved_ >= 0) {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
}

void quietMessageBoxes() {
    kwo_win32::setMessageBoxEcho(false);
}

std::vector<std::string> takeMessageBoxes() {
    std::vector<std::string> out;
    for (const kwo_win32::ShownMessageBox& box : kwo_win32::takeShownMessageBoxes()) {
        out.push_back(box.caption + ": " + box.text);
    }
    return out;
}

#endif

} // namespace kwo_client
