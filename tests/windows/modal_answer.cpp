#include "tests/windows/modal_answer.hpp"

#include <chrono>

namespace win_test {

namespace {

constexpr auto kCloseGrace = std::chrono::seconds(10);

struct Search {
    const ModalAnswer::Match* match;
    HWND found;
};

BOOL CALLBACK considerWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (IsWindowVisible(window) && (*search->match)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND findWindow(DWORD thread, const ModalAnswer::Match& match) {
    Search search{&match, nullptr};
    EnumThreadWindows(thread, considerWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

ModalAnswer::ModalAnswer(Match match, Answer answer)
    : ownerThread_(GetCurrentThreadId()),
      worker_(
          [this, match = std::move(match), answer = std::move(answer)] { run(match, answer); }) {}

ModalAnswer::~ModalAnswer() {
    finish();
}

bool ModalAnswer::finish() {
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    return answered_;
}

bool ModalAnswer::closedByAnswer() {
    finish();
    return closedByAnswer_;
}

void ModalAnswer::run(const Match& match, const Answer& answer) {
    HWND window = nullptr;
    while ((window = findWindow(ownerThread_, match)) == nullptr) {
        if (stop_) {
            return;
        }
        Sleep(5);
    }
    answer(window);
    answered_ = true;
    const auto until = std::chrono::steady_clock::now() + kCloseGrace;
    while (IsWindow(window) && std::chrono::steady_clock::now() < until) {
        Sleep(5);
    }
    closedByAnswer_ = IsWindow(window) == FALSE;
    if (!closedByAnswer_) {
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

bool isDialog(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return std::string(name) == "#32770";
}

std::string windowText(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string itemText(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void clickButton(HWND dialog, int id) {
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}

} // namespace win_test
