/*
 * Answers modal windows from a worker thread while the thread that opened them is held in its
 * modal loop. The worker repeats a round of finding a matching window, running the answer and
 * waiting for the window to go. Atomic flags and counters carry the state between the two threads.
 */
#include "tests/windows/modal_answer.hpp"

#include <chrono>

namespace win_test {

namespace {

constexpr auto kCloseGrace = std::chrono::seconds(10);
constexpr DWORD kLookEveryMs = 5;

struct Search {
    const ModalAnswer::Match* match;
    HWND found;
};

BOOL CALLBACK considerWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Other processes' windows and hidden ones are ruled out before the caller's predicate runs;
    // returning FALSE then ends the enumeration at the first match.
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && (*search->match)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND findWindow(const ModalAnswer::Match& match) {
    Search search{&match, nullptr};
    EnumWindows(considerWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits for the window to go; false when it is still there after the grace.
bool closes(HWND window) {
    const auto until = std::chrono::steady_clock::now() + kCloseGrace;
    while (IsWindow(window) && std::chrono::steady_clock::now() < until) {
        Sleep(kLookEveryMs);
    }
    return IsWindow(window) == FALSE;
}

} // namespace

ModalAnswer::ModalAnswer(Match match, Answer answer)
    : worker_(
          [this, match = std::move(match), answer = std::move(answer)] { run(match, answer); }) {
    // The first look ends before any answer starts, so this wait cannot depend on a window
    // closing.
    while (!looked_) {
        Sleep(1);
    }
}

ModalAnswer::~ModalAnswer() {
    finish();
}

int ModalAnswer::finish() {
    // Read only between rounds, so the join waits for an answer under way. A second call finds
    // nothing to join and returns the same count.
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    return answered_;
}

void ModalAnswer::run(const Match& match, const Answer& answer) {
    while (!stop_) {
        HWND window = findWindow(match);
        looked_ = true;
        if (window == nullptr) {
            Sleep(kLookEveryMs);
            continue;
        }
        answer(window);
        ++answered_;
        // Waiting here keeps a window that is still closing from being found and answered twice.
        if (!closes(window)) {
            ++leftOpen_;
            // Posted, not sent, so the worker does not block on the window's own thread.
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            PostMessageA(window, WM_CLOSE, 0, 0);
            closes(window);
        }
    }
}

void clickButton(HWND dialog, int id) {
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}

} // namespace win_test
