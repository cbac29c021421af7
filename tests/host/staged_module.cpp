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

void expectMissingModelWarning() {
    const auto boxes = shownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].text,
              "This effect is using a 3D model you don't have. No object will be loaded");
    EXPECT_EQ(boxes[0].type, MB_OK);
}

} // namespace host_test
