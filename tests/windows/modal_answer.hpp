// Answering the modal windows the module opens (the colour dialog, the
// message box) as a person would: the test thread sits in the modal loop
// while a second thread finds the window among the test thread's and works
// its controls.
#pragma once

#include "host/win32.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace win_test {

class ModalAnswer {
  public:
    using Match = std::function<bool(HWND)>;
    using Answer = std::function<void(HWND)>;

    // From now on, and until finish(), looks for a visible top-level window
    // of the calling thread that `match` accepts, and runs `answer` on it
    // once. A window the answer leaves open is closed a while later, so that
    // a wrong answer fails the test instead of hanging it.
    ModalAnswer(Match match, Answer answer);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // Stops looking (an answer under way is completed); whether a window was
    // answered.
    bool finish();
    // Whether the answer alone closed its window; false when none was answered.
    bool closedByAnswer();

  private:
    void run(const Match& match, const Answer& answer);

    DWORD ownerThread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> answered_{false};
    std::atomic<bool> closedByAnswer_{false};
    std::thread worker_;
};

// The window class of dialog boxes, message boxes among them.
bool isDialog(HWND window);
std::string windowText(HWND window);
std::string itemText(HWND dialog, int id);
// A mouse click on a dialog's button, through the button itself.
void clickButton(HWND dialog, int id);

} // namespace win_test
