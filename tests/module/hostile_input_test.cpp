// Frames and numbers a host or a model file may bring that no sensible
// picture can come from: the module draws what it can, inside the frame, and
// nothing anywhere else. The sanitizer build turns any undefined arithmetic
// into a failure.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <algorithm>
#include <vector>

namespace {

using namespace effect_test;

// Coordinates are passed as text and pasted in unchanged, so a case can hold values such as nan or
// 1e39 that must go through the reader's own number parsing. The camera block comes first; by
// default there is none.
std::string triangleModel(const std::string& a, const std::string& b, const std::string& c,
                          const std::string& camera = "") {
    return camera + "Named object: \"T\"\nTri-mesh, Vertices: 3     Faces: 1\nVertex list:\n" +
           "Vertex 0:  " + a + "\nVertex 1:  " + b + "\nVertex 2:  " + c +
           "\nFace list:\nFace 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n";
}

std::string camera(const std::string& position, const std::string& target) {
    return "Camera\nPosition:  " + position + "\nTarget:  " + target + "\n";
}

struct HostileModel {
    const char* name;
    std::string text;
};

std::vector<HostileModel> hostileModels() {
    const std::string a = "X: -50 Y: 0 Z: -50", b = "X: 50 Y: 0 Z: -50", c = "X: 0 Y: 0 Z: 60";
    // The eye is at Y -300 and looks along Y at the origin. Vertices at Y -300 therefore lie in
    // the camera's own plane, and those at Y -400 are 100 units behind it.
    const std::string front = camera("X: 0 Y: -300 Z: 0", "X: 0 Y: 0 Z: 0");
    // The order matters: a later test takes the camera on its target by index 6. As for the
    // numbers, 1e39 exceeds the largest float, about 3.4e38; 3e37 fits, but its square does not;
    // 1e-40 is below the smallest normal float.
    return {
        {"beyond float range", triangleModel("X: 1e39 Y: 0 Z: 0", b, "X: 0 Y: -1e39 Z: 1e39")},
        {"not a number", triangleModel("X: nan Y: 0 Z: 0", b, c)},
        {"huge",
         triangleModel("X: -3e37 Y: 0 Z: -3e37", "X: 3e37 Y: 0 Z: -3e37", "X: 0 Y: 0 Z: 3e37")},
        {"tiny", triangleModel("X: -1e-40 Y: 0 Z: 0", "X: 1e-40 Y: 0 Z: 0", "X: 0 Y: 0 Z: 1e-40")},
        {"on the camera plane",
         triangleModel("X: -50 Y: -300 Z: 0", "X: 50 Y: -300 Z: 0", "X: 0 Y: -300 Z: 50", front)},
        {"behind the camera",
         triangleModel("X: -50 Y: -400 Z: 0", "X: 50 Y: -400 Z: 0", "X: 0 Y: -400 Z: 50", front)},
        {"camera on its target",
         triangleModel(a, b, c, camera("X: 5 Y: 5 Z: 5", "X: 5 Y: 5 Z: 5"))},
        {"camera looking straight down",
         triangleModel(a, b, c, camera("X: 0 Y: 0 Z: 500", "X: 0 Y: 0 Z: 0"))},
        {"camera looking straight up",
         triangleModel(a, b, c, camera("X: 0 Y: 0 Z: -500", "X: 0 Y: 0 Z: 0"))},
        {"degenerate face", triangleModel(a, a, a)},
    };
}

constexpr std::uint32_t kGuard = 0xA5A5A5A5;
constexpr int kGuardWords = 64;

// Passes into a frame with guard words before and after it; false when any
// guard word changed.
bool guardsHold(const kwo_client::Effect& effect, int width, int height, int passes) {
    // Negative sizes count as no pixels, and both factors are widened before multiplying so that
    // the product is not formed in int.
    const std::size_t pixels = static_cast<std::size_t>(std::max(width, 0)) *
                               static_cast<std::size_t>(std::max(height, 0));
    // For a 3 by 2 frame this makes 6 + 128 = 134 words: 64 guards, the frame at words 64 to 69,
    // and 64 guards again.
    std::vector<std::uint32_t> buffer(pixels + 2 * kGuardWords, kGuard);
    std::fill(buffer.begin() + kGuardWords, buffer.end() - kGuardWords, 0u);
    for (int i = 0; i < passes; ++i) {
        effect.renderFrame(buffer.data() + kGuardWords, width, height);
    }
    return std::all_of(buffer.begin(), buffer.begin() + kGuardWords,
                       [](std::uint32_t w) { return w == kGuard; }) &&
           std::all_of(buffer.end() - kGuardWords, buffer.end(),
                       [](std::uint32_t w) { return w == kGuard; });
}

TEST(HostileInput, ModelsAndFrameSizesStayInsideTheFrame) {
    std::vector<HostileModel> models = hostileModels();
    // An ordinary model goes through the same sizes, so they are also tried where there is a
    // regular picture to draw.
    models.push_back({"sample cube", sampleModel("cube")});
    const int sizes[][2] = {{1, 1}, {3, 2}, {1, 8192}, {8192, 1}, {2, 5000}, {640, 480}};
    for (const HostileModel& model : models) {
        writeModel("HOSTILE.ASC", model.text);
        kwo_client::Effect effect = module().newEffect();
        testing::internal::CaptureStdout();
        restore(effect, settingsBlock(1, 0x00FF00, "HOSTILE.ASC"));
        const std::string printed = testing::internal::GetCapturedStdout();
        // A model the reader stops in says why in the Warning box, as printed.
        const std::vector<ShownBox> boxes = shownBoxes();
        // The odd spelling is the one the reader prints, so this search must match it letter for
        // letter. The test does not fix which models are refused, only that a refusal and a box go
        // together.
        const bool refused = printed.find("Exitting...") != std::string::npos;
        // This has to stop the test on a mismatch, because the first box is read below without
        // another check.
        ASSERT_EQ(boxes.size(), refused ? 1u : 0u) << model.name << ": " << printed;
        if (refused) {
            EXPECT_EQ(boxes[0].caption, "Warning") << model.name;
            EXPECT_NE(printed.find(boxes[0].text + "\n"), std::string::npos) << model.name;
        }
        // One instance goes through all the sizes, so anything it keeps per size must follow jumps
        // such as 1x8192 to 8192x1. Refused models are passed through too.
        for (const auto& size : sizes) {
            EXPECT_TRUE(guardsHold(effect, size[0], size[1], 3))
                << model.name << " at " << size[0] << "x" << size[1];
        }
    }
}

TEST(HostileInput, NoPictureComesFromAViewWithoutDirection) {
    // A camera on its own target has no view direction: nothing can be drawn.
    writeModel("NOVIEW.ASC", hostileModels()[6].text);
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "NOVIEW.ASC"));
    EXPECT_EQ(drawnPixels(renderPasses(effect, 160, 120, 3)), 0);
}

TEST(HostileInput, FramesTallerThanTheRowTableAreDrawnWhole) {
    writeModel("TALL.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "TALL.ASC"));
    const Frame frame = renderPasses(effect, 320, 8192, 1);
    EXPECT_GT(drawnPixels(frame), 0);
    // Guard words alone would not notice a picture that stops part of the way down; comparing all
    // 320 x 8192 pixels with the core's frame does.
    EXPECT_EQ(frame, referencePasses(sampleModel("cube"), 320, 8192, 1, 0x00FF00));
    // The same instance goes on turning here, so the guards are checked on its second and third
    // turns.
    EXPECT_TRUE(guardsHold(effect, 320, 8192, 2));
}

} // namespace
