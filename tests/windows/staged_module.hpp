// The built module as a host on Windows sees it: copied into a staging folder
// of its own, loaded once per test process with LoadLibraryA and entered
// through its export, so each test can put model files into the module's
// folder.
#pragma once

#include "tests/support/effect_driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace win_test {

using namespace effect_test;

// The staging folder and the module loaded from it.
const std::filesystem::path& moduleFolder();
const kwo::Module& module();

// Writes a model file into the module's folder; returns its path.
std::filesystem::path writeModel(const std::string& name, const std::string& text);

} // namespace win_test
