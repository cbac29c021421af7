// The part of host_ui.hpp that both platforms do with the same Win32 calls.
#include "tests/support/host_ui.hpp"

#include <gtest/gtest.h>

namespace effect_test {

namespace {

std::string entryText(HWND panel, LRESULT index) {
    // CB_GETLBTEXT is not told the buffer's size, so an entry and its terminator must fit in 300
    // bytes. The zero fill leaves an empty string if nothing is written.
    char text[300] = {};
    SendDlgItemMessageA(panel, kModelList, CB_GETLBTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(text));
    return text;
}

} // namespace

std::vector<std::string> listEntries(HWND panel) {
    std::vector<std::string> entries;
    const LRESULT count = SendDlgItemMessageA(panel, kModelList, CB_GETCOUNT, 0, 0);
    // An error count of CB_ERR is -1, so the loop does not run and the list comes back empty.
    for (LRESULT i = 0; i < count; ++i) {
        entries.push_back(entryText(panel, i));
    }
    return entries;
}

std::string selectedEntry(HWND panel) {
    const LRESULT index = SendDlgItemMessageA(panel, kModelList, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR when nothing is selected, and that must not be passed on as an
    // index.
    return index == CB_ERR ? "(none)" : entryText(panel, index);
}

void expectWarning(const std::string& text) {
    const std::vector<ShownBox> boxes = shownBoxes();
    // This has to be an ASSERT: it returns before boxes[0] is read from an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr) << "a box of its own, owned by no window";
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
}

void expectMissingModelWarning() {
    expectWarning("This effect is using a 3D model you don't have. No object will be loaded");
}

} // namespace effect_test
