// The built module as a host on Windows sees it: a copy staged and loaded
// once per test process (see effect_driver.hpp).
#pragma once

#include "tests/support/effect_driver.hpp"

#include <gtest/gtest.h>

namespace win_test {

using namespace effect_test;

} // namespace win_test
