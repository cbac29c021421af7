// The built module as a host on Windows sees it: copied into a staging folder
// of its own, loaded once per test process with LoadLibraryA and entered
// through its export, so each test can put model files into the module's
// folder. Reference frames come from the core pipeline compiled into the
// tests, to compare the module's pixels with.
#pragma once

#include "tools/host/effect_client.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace win_test {

using Frame = std::vector<std::uint32_t>;
using Block = std::vector<std::uint8_t>;

// The staging folder and the module loaded from it.
const std::filesystem::path& moduleFolder();
const kwo::Module& module();

// Writes a model file into the module's folder; returns its path.
std::filesystem::path writeModel(const std::string& name, const std::string& text);
// The text of one of the project's sample models.
std::string sampleModel(const std::string& name);

// A settings block as the host stores it.
Block settingsBlock(std::int32_t enabled, std::uint32_t color, const std::string& name);
Block savedSettings(const kwo::Effect& effect);
void restore(const kwo::Effect& effect, const Block& block);

// `passes` frame passes, each on a fresh buffer of `background`; the frame
// after the last.
Frame renderPasses(const kwo::Effect& effect, int width, int height, int passes,
                   std::uint32_t background = 0);
// The frames of the same passes through the core pipeline, on a scene read
// from `text`: after 1, 2, ... `passes` passes.
std::vector<Frame> referenceSequence(const std::string& text, int width, int height, int passes,
                                     std::uint32_t color);
// The last of them.
Frame referencePasses(const std::string& text, int width, int height, int passes,
                      std::uint32_t color);

// How many pixels differ from the background.
int drawnPixels(const Frame& frame, std::uint32_t background = 0);

} // namespace win_test
