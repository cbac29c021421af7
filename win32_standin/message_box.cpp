// A message box that nobody has to close: it is written to standard error,
// kept for whoever wants to see what was shown, and answered with OK at once.
#include "win32_standin/standin.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {
std::mutex shownLock;
std::vector<kwo_win32::ShownMessageBox> shown;
std::atomic<bool> echo{true};
std::mutex watcherLock;
kwo_win32::MessageBoxWatcher watcher;
} // namespace

namespace kwo_win32 {

std::vector<ShownMessageBox> takeShownMessageBoxes() {
    std::lock_guard<std::mutex> guard(shownLock);
    std::vector<ShownMessageBox> out;
    out.swap(shown);
    return out;
}

void watchMessageBoxes(MessageBoxWatcher watch) {
    std::lock_guard<std::mutex> guard(watcherLock);
    watcher = std::move(watch);
}

void setMessageBoxEcho(bool on) {
    echo = on;
}

} // namespace kwo_win32

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string shownText = text != nullptr ? text : "";
    const std::string shownCaption = caption != nullptr ? caption : "Error";
    if (echo) {
        std::fprintf(stderr, "[%s] %s\n", shownCaption.c_str(), shownText.c_str());
    }
    const kwo_win32::ShownMessageBox box{owner, shownText, shownCaption, type};
    {
        std::lock_guard<std::mutex> guard(shownLock);
        shown.push_back(box);
    }
    kwo_win32::MessageBoxWatcher watch;
    {
        std::lock_guard<std::mutex> guard(watcherLock);
        watch = watcher;
    }
    if (watch) {
        watch(box);
    }
    return IDOK;
}
