#include "tests/host/staged_module.hpp"

namespace host_test {

namespace {
// The tests read every message box through shownBoxes(); none go to stderr.
const bool quiet = (kwo_win32::setMessageBoxEcho(false), true);
} // namespace

std::vector<kwo_win32::ShownMessageBox> shownBoxes() {
    (void)quiet;
    return kwo_win32::takeShownMessageBoxes();
}

} // namespace host_test
