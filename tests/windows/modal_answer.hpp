// Answering the modal windows the module opens (the colour dialog, the
// message box) as a person would: the thread that opened one sits in its
// modal loop while a second thread finds the window among the process's and
// works its controls.
#pragma once

#include "client/window_text.hpp"
#include "module/win32.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace win_test {

class ModalAnswer {
  public:
    using Match = std::function<bool(HWND)>;
    using Answer = std::function<void(HWND)>;

    // From now on, and until finish(), looks for visible top-level windows of
    // this process that `match` accepts and runs `answer` on each as it comes
    // up, one at a time. A window its answer leaves open is closed a while
    // later, so that a wrong answer fails the test instead of hanging it.
    // Returns once the first look is done.
    ModalAnswer(Match match, Answer answer);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // Stops looking (an answer under way is completed); how many windows
    // were answered.
    int finish();
    // How many answered windows their answer did not close, so far.
    int leftOpen() const { return leftOpen_; }

  private:
    void run(const Match& match, const Answer& answer);

    std::atomic<bool> stop_{false};
    std::atomic<bool> looked_{false};
    std::atomic<int> answered_{0};
    std::atomic<int> leftOpen_{0};
    std::thread worker_;
};

using kwo_client::isDialog;
using kwo_client::itemText;
using kwo_client::windowText;
// A mouse click on a dialog's button, through the button itself.
void clickButton(HWND dialog, int id);

} // namespace win_test
