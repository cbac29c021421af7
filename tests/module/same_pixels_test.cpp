// The module's frames, word for word: the same as the core pipeline compiled
// into this program draws, and the same as the stored golden frames the core's
// tests check. Run on Linux and on Windows: both draw alike.
#include "client/png_frame.hpp"
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <cstdio>

namespace {

using effect_test::Frame;
using namespace effect_test;

struct Case {
    const char* model;
    int width;
    int height;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.model << " at " << c.width << "x" << c.height;
}

std::string describe(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.model) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

// An instance of the module with a sample model loaded from its folder.
kwo_client::Effect loaded(const std::string& model) {
    const std::string file = "PIXELS-" + model + ".ASC"; // a name no other test lists
    writeModel(file, sampleModel(model));
    kwo_client::Effect effect = module().newEffect();
    shownBoxes();
    restore(effect, settingsBlock(1, 0x00FF00, file));
    EXPECT_TRUE(shownBoxes().empty()) << file << " did not load";
    return effect;
}

class SamePixels : public testing::TestWithParam<Case> {};

// The first differing pixel, so a failure says where to look.
std::string firstDifference(const Frame& got, const Frame& want, int width) {
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
        if (got[i] != want[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "first difference at (%d, %d): %06X, want %06X",
                          static_cast<int>(i % width), static_cast<int>(i / width),
                          static_cast<unsigned>(got[i]), static_cast<unsigned>(want[i]));
            return text;
        }
    }
    return got.size() == want.size() ? "" : "sizes differ";
}

TEST_P(SamePixels, AsTheCorePipelineDrawsThem) {
    const Case& c = GetParam();
    constexpr int kLastPass = 90;
    const std::vector<Frame> reference =
        referenceSequence(sampleModel(c.model), c.width, c.height, kLastPass, 0x00FF00);
    kwo_client::Effect effect = loaded(c.model);
    int pass = 0;
    for (int compared : {1, 30, 90}) {
        Frame frame;
        while (pass < compared) {
            frame = renderPasses(effect, c.width, c.height, 1);
            ++pass;
        }
        ASSERT_GT(drawnPixels(frame), 0) << "pass " << pass;
        EXPECT_EQ(frame, reference[static_cast<std::size_t>(pass - 1)])
            << "pass " << pass << ": " << firstDifference(frame, reference[pass - 1], c.width);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleModels, SamePixels,
                         testing::Values(Case{"cube", 80, 60}, Case{"cube", 320, 200},
                                         Case{"steps", 80, 60}, Case{"steps", 320, 200}),
                         describe);

class StoredGolden : public testing::TestWithParam<const char*> {};

// tests/golden/MODEL-NNN.png: frame NNN of MODEL at 80 x 60, as the core's
// golden tests check it.
TEST_P(StoredGolden, FramesAreTheOnesTheLinuxBuildDraws) {
    const std::string model = GetParam();
    kwo_client::Effect effect = loaded(model);
    int pass = 0;
    for (int stored : {1, 30, 60, 90}) {
        Frame frame;
        while (pass < stored) {
            frame = renderPasses(effect, 80, 60, 1);
            ++pass;
        }
        char name[64];
        std::snprintf(name, sizeof name, "/tests/golden/%s-%03d.png", model.c_str(), stored);
        kwo_client::Frame golden; // a PNG file's frame
        ASSERT_TRUE(kwo_client::readFramePng(std::string(ORX_SOURCE_DIR) + name, golden)) << name;
        ASSERT_EQ(golden.width, 80);
        ASSERT_EQ(golden.height, 60);
        ASSERT_GT(drawnPixels(golden.pixels), 0) << name;
        EXPECT_EQ(frame, golden.pixels)
            << name << ": " << firstDifference(frame, golden.pixels, 80);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleModels, StoredGolden, testing::Values("cube", "steps"));

} // namespace
