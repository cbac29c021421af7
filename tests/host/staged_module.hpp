// The module as a host sees it on Linux: staged and loaded once per test
// process (see effect_driver.hpp), its panel and message boxes on the Win32
// stand-in.
#pragma once

#include "host/linux_win32/win32_test.hpp"
#include "tests/support/effect_driver.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace host_test {

using namespace effect_test;

// Message boxes shown since the last call.
std::vector<kwo_win32::ShownMessageBox> shownBoxes();

// The one box shown since the last call is the missing model's "Warning".
void expectMissingModelWarning();

} // namespace host_test
