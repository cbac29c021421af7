#include "tests/windows/staged_module.hpp"

#include "raster/viewport.hpp"
#include "scene/scene.hpp"
#include "tests/support/model_text.hpp"
#include "view/frame_pass.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace win_test {

namespace fs = std::filesystem;

namespace {

// A copy, not a link: on Windows links need privileges most users lack, and
// a host finds the module as an ordinary file.
struct Staging {
    fs::path folder;
    std::unique_ptr<kwo::Module> loaded;

    Staging() {
        folder =
            fs::temp_directory_path() / ("orx-win-" + std::to_string(GetCurrentProcessId()) + "-" +
                                         std::to_string(std::random_device{}() % 100000));
        fs::create_directories(folder);
        fs::copy_file(ORX_MODULE_PATH, folder / "3d.orx");
        loaded = std::make_unique<kwo::Module>((folder / "3d.orx").string());
    }
    ~Staging() {
        loaded.reset(); // the file cannot go while it is loaded
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Staging& staging() {
    static Staging once;
    return once;
}

} // namespace

const fs::path& moduleFolder() {
    return staging().folder;
}

const kwo::Module& module() {
    return *staging().loaded;
}

fs::path writeModel(const std::string& name, const std::string& text) {
    const fs::path path = moduleFolder() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string sampleModel(const std::string& name) {
    std::ifstream in(fs::path(ORX_SOURCE_DIR) / "models" / (name + ".asc"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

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

Block savedSettings(const kwo::Effect& effect) {
    Block buffer(300, 0xAB);
    const std::int32_t length = effect.saveSettings(buffer.data());
    EXPECT_GE(length, 8);
    EXPECT_LE(length, 269);
    buffer.resize(static_cast<std::size_t>(std::clamp(length, 0, 300)));
    return buffer;
}

void restore(const kwo::Effect& effect, const Block& block) {
    effect.loadSettings(block.data(), static_cast<std::int32_t>(block.size()));
}

Frame renderPasses(const kwo::Effect& effect, int width, int height, int passes,
                   std::uint32_t background) {
    Frame frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
    for (int i = 0; i < passes; ++i) {
        std::fill(frame.begin(), frame.end(), background);
        EXPECT_EQ(effect.renderFrame(frame.data(), width, height), 0);
    }
    return frame;
}

std::vector<Frame> referenceSequence(const std::string& text, int width, int height, int passes,
                                     std::uint32_t color) {
    Scene scene;
    scene.color = static_cast<std::int32_t>(color);
    setViewport(scene, 320, 200);
    const ReadOutcome read = readModelText(scene, text, scene.requestedMode);
    EXPECT_EQ(read.failure, nullptr) << read.output;
    scene.lastWidth = -1;
    scene.lastHeight = -1;
    std::vector<Frame> frames;
    for (int i = 0; i < passes; ++i) {
        Frame frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        renderScene(scene, frame.data(), width, height);
        frames.push_back(std::move(frame));
    }
    return frames;
}

Frame referencePasses(const std::string& text, int width, int height, int passes,
                      std::uint32_t color) {
    return referenceSequence(text, width, height, passes, color).back();
}

int drawnPixels(const Frame& frame, std::uint32_t background) {
    return static_cast<int>(std::count_if(frame.begin(), frame.end(),
                                          [&](std::uint32_t p) { return p != background; }));
}

} // namespace win_test
