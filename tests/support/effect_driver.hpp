// Driving an effect instance as a host does, and the frames the core
// pipeline draws for the same model, to compare the module's pixels with.
// Shared by the module's tests on Linux and on Windows.
#pragma once

#include "client/effect_client.hpp"
#include "tests/support/model_text.hpp" // sampleModel

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace effect_test {

// The built module placed in a fresh folder of its own and loaded from there,
// so that a test can put model files into the module's folder. A copy where
// links are not for every user (Windows), a link elsewhere.
class StagedModule {
  public:
    explicit StagedModule(const std::string& folderPrefix);
    ~StagedModule();
    StagedModule(const StagedModule&) = delete;
    StagedModule& operator=(const StagedModule&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const kwo_client::Module& module() const { return *module_; }
    // Writes a model file into the module's folder; returns its path.
    std::filesystem::path writeModel(const std::string& name, const std::string& text) const;

  private:
    std::filesystem::path folder_;
    std::unique_ptr<kwo_client::Module> module_;
};

using Frame = std::vector<std::uint32_t>;
using Block = std::vector<std::uint8_t>;

// The module of this test process, staged once on first use, and the
// model folder it reads from.
const StagedModule& stagedModule();
inline const std::filesystem::path& moduleFolder() {
    return stagedModule().folder();
}
inline const kwo_client::Module& module() {
    return stagedModule().module();
}
// Writes a model file into the module's folder; returns its path.
inline std::filesystem::path writeModel(const std::string& name, const std::string& text) {
    return stagedModule().writeModel(name, text);
}

// A model whose second vertex line breaks off: the reader refuses it.
std::string malformedModel();

// A settings block as the host stores it.
Block settingsBlock(std::int32_t enabled, std::uint32_t color, const std::string& name);
// What the instance saves, checked for its length and terminator.
Block savedSettings(const kwo_client::Effect& effect);
void restore(const kwo_client::Effect& effect, const Block& block);

// `passes` frame passes on one buffer; a fresh buffer of `background` each
// pass unless `accumulate`. The frame after the last pass.
Frame renderPasses(const kwo_client::Effect& effect, int width, int height, int passes,
                   std::uint32_t background = 0, bool accumulate = false);

// The frames of the same passes through the core pipeline, on a scene read
// from `text`: after 1, 2, ... `passes` passes, each on a fresh background.
std::vector<Frame> referenceSequence(const std::string& text, int width, int height, int passes,
                                     std::uint32_t color, std::uint32_t background = 0);
// The last of them.
Frame referencePasses(const std::string& text, int width, int height, int passes,
                      std::uint32_t color, std::uint32_t background = 0);

// How many pixels differ from the background.
int drawnPixels(const Frame& frame, std::uint32_t background = 0);

} // namespace effect_test
