// The module as a host sees it on Linux: loaded once per test process from a
// staging folder of its own (a link to the built 3d.orx), so each test can put
// model files into the module's folder.
#pragma once

#include "host/linux_win32/win32_test.hpp"
#include "tests/support/effect_driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace host_test {

using namespace effect_test;

// The staging folder and the module loaded from it.
const std::filesystem::path& moduleFolder();
const kwo::Module& module();

// Writes a model file into the module's folder; returns its path.
std::filesystem::path writeModel(const std::string& name, const std::string& text);

// Message boxes shown since the last call.
std::vector<kwo_win32::ShownMessageBox> shownBoxes();

} // namespace host_test
