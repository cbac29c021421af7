/*
 * Runs the built module from a temporary folder and draws the same model text through the core
 * pipeline, so that tests can compare the two pixel by pixel. The module is staged once per
 * process, and model files written next to it stay visible to later tests until the folder is
 * removed. Settings travel as byte blocks that are built, restored and saved here. Several helpers
 * check as they go with non-fatal expectations, so they carry on after a failure and must stay
 * within bounds even then.
 */
#include "tests/support/effect_driver.hpp"

#include "raster/render_target.hpp"
#include "scene/scene.hpp"
#include "tests/support/model_text.hpp"
#include "view/frame_pass.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace effect_test {

namespace fs = std::filesystem;

// The random suffix keeps test processes running at the same time out of each other's folders. The
// module file must be in place before it is loaded, so loading comes last.
StagedModule::StagedModule(const std::string& folderPrefix) {
    folder_ = fs::temp_directory_path() / (folderPrefix + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
#if defined(_WIN32)
    fs::copy_file(ORX_MODULE_PATH, folder_ / "3d.orx");
#else
    fs::create_symlink(ORX_MODULE_PATH, folder_ / "3d.orx");
#endif
    module_ = std::make_unique<kwo_client::Module>((folder_ / "3d.orx").string());
}

StagedModule::~StagedModule() {
    module_.reset(); // a loaded file cannot be removed on Windows
    // With an error code the removal reports failure instead of throwing, which would end the
    // process from inside a destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

const StagedModule& stagedModule() {
    static const StagedModule once("orx-module-");
    return once;
}

// Binary mode keeps line ends as given. The stream is a temporary, closed at the end of its
// statement, so the file is complete when the path is returned. An existing file of that name is
// replaced.
fs::path StagedModule::writeModel(const std::string& name, const std::string& text) const {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string malformedModel() {
    return "Named object: \"Broken\"\n"
           "Tri-mesh, Vertices: 3     Faces: 1\n"
           "Vertex list:\n"
           "Vertex 0:  X: 0     Y: 0     Z: 0\n"
           "Vertex 1:  X: 10     Y:";
}

// Two words, lowest byte first, then the name without a terminator. Enabled 1 and colour
// 0x00112233 give 01 00 00 00 33 22 11 00, and a name of 8 characters makes a block of 16 bytes.
Block settingsBlock(std::int32_t enabled, std::uint32_t color, const std::string& name) {
    Block block;
    for (std::uint32_t word : {static_cast<std::uint32_t>(enabled), color}) {
        for (int i = 0; i < 4; ++i) {
            block.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
    }
    block.insert(block.end(), name.begin(), name.end());
    return block;
}

Block savedSettings(const kwo_client::Effect& effect) {
    // Filled with a non-zero byte, so the zero found after the name must have been written by the
    // instance. The length excludes that terminator, and clamping it keeps the look-up inside the
    // 300 bytes even when the checks above have failed.
    Block buffer(300, 0xAB);
    const std::int32_t length = effect.saveSettings(buffer.data());
    EXPECT_GE(length, 8);
    EXPECT_LE(length, 269);
    EXPECT_EQ(buffer[static_cast<std::size_t>(std::clamp(length, 0, 299))], 0)
        << "the name is terminated";
    buffer.resize(static_cast<std::size_t>(std::clamp(length, 0, 300)));
    return buffer;
}

void restore(const kwo_client::Effect& effect, const Block& block) {
    effect.loadSettings(block.data(), static_cast<std::int32_t>(block.size()));
}

Frame renderPasses(const kwo_client::Effect& effect, int width, int height, int passes,
                   std::uint32_t background, bool accumulate) {
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Frame frame(size, background);
    for (int i = 0; i < passes; ++i) {
        // Without accumulation each pass starts from a clean background, but the effect instance
        // keeps its own state from pass to pass.
        if (!accumulate) {
            std::fill(frame.begin(), frame.end(), background);
        }
        EXPECT_EQ(effect.renderFrame(frame.data(), width, height), 0);
    }
    return frame;
}

std::vector<Frame> referenceSequence(const std::string& text, int width, int height, int passes,
                                     std::uint32_t color, std::uint32_t background) {
    Scene scene;
    scene.color = static_cast<std::int32_t>(color);
    const ReadOutcome read = readModelText(scene, text, scene.requestedMode);
    EXPECT_EQ(read.failure, nullptr) << read.output;
    // Scene and target are shared by all passes while each frame is new, so whatever one pass
    // changes in them carries into the next, as in a running instance.
    RenderTarget target;
    std::vector<Frame> frames;
    for (int i = 0; i < passes; ++i) {
        Frame frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
        renderScene(scene, target, frame.data(), width, height);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Needs at least one pass, since the last frame of an empty sequence does not exist.
Frame referencePasses(const std::string& text, int width, int height, int passes,
                      std::uint32_t color, std::uint32_t background) {
    return referenceSequence(text, width, height, passes, color, background).back();
}

// A pixel drawn in exactly the background colour is not counted, so choose a background the model
// does not produce.
int drawnPixels(const Frame& frame, std::uint32_t background) {
    return static_cast<int>(std::count_if(frame.begin(), frame.end(),
                                          [&](std::uint32_t p) { return p != background; }));
}

} // namespace effect_test
