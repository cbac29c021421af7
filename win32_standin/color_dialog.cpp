// The colour dialog, answered by whoever plays the user.
#include "win32_standin/standin.hpp"

#include <mutex>

namespace {
// Guards currentAnswer and is held just long enough to store or copy it, so a running answer may
// itself install another without deadlock.
std::mutex answerLock;
kwo_win32::ColorDialogAnswer currentAnswer;
} // namespace

namespace kwo_win32 {

void answerColorDialogs(ColorDialogAnswer answer) {
    std::lock_guard<std::mutex> guard(answerLock);
    currentAnswer = std::move(answer);
}

} // namespace kwo_win32

extern "C" BOOL ChooseColorA(CHOOSECOLORA* choice) {
    if (choice == nullptr || choice->lStructSize != sizeof(CHOOSECOLORA) ||
        choice->lpCustColors == nullptr) {
        return 0;
    }
    kwo_win32::ColorDialogAnswer answer;
    {
        std::lock_guard<std::mutex> guard(answerLock);
        answer = currentAnswer;
    }
    if (!answer) {
        return 0;
    }
    // The answer works on a copy, so a cancelled dialog leaves the caller's rgbResult as it was.
    CHOOSECOLORA seen = *choice;
    if (answer(seen) == 0) {
        return 0;
    }
    choice->rgbResult = seen.rgbResult & 0x00FFFFFF;
    return 1;
}
