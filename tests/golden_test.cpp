// Golden images: the sample models read, sized, turned, projected and drawn
// through the whole core, frame by frame, compared word for word with frames
// stored as PNG files in tests/golden (MODEL-NNN.png, frame NNN of MODEL).
//
// ORX_UPDATE_GOLDEN=1 rewrites the stored frames instead of comparing; look
// at every rewritten frame before committing it.
#include "client/png_frame.hpp"
#include "raster/render_target.hpp"
#include "scene/scene.hpp"
#include "support/model_text.hpp"
#include "view/frame_pass.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using kwo_client::Frame;
using kwo_client::readFramePng;
using kwo_client::writeFramePng;
constexpr int kWidth = 80;
constexpr int kHeight = 60;
const int kFrames[] = {1, 30, 60, 90};

std::string framePath(const std::string& model, int frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03d.png", model.c_str(), frame);
    return std::string(ORX_SOURCE_DIR) + "/tests/golden/" + name;
}

// The first differing pixel, so a failure says where to look.
std::string firstDifference(const Frame& got, const Frame& want) {
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * want.width + x;
            if (got.pixels[i] != want.pixels[i]) {
                std::ostringstream s;
                s << "first difference at (" << x << ", " << y << "): got " << std::hex
                  << got.pixels[i] << ", want " << want.pixels[i];
                return s.str();
            }
        }
    }
    return "";
}

class Golden : public ::testing::TestWithParam<const char*> {};
} // namespace

TEST_P(Golden, FramesMatchTheStoredOnes) {
    const std::string model = GetParam();
    Scene scene;
    RenderTarget target;
    const ReadOutcome read = readModelText(scene, sampleModel(model));
    ASSERT_EQ(read.failure, nullptr) << read.output;
    const bool update = std::getenv("ORX_UPDATE_GOLDEN") != nullptr;

    Frame frame{kWidth, kHeight, {}};
    int frameNumber = 0;
    for (int wanted : kFrames) {
        while (frameNumber < wanted) {
            frame.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
            renderScene(scene, target, frame.pixels.data(), kWidth, kHeight);
            ++frameNumber;
        }
        const std::string path = framePath(model, wanted);
        if (update) {
            ASSERT_TRUE(writeFramePng(path, frame)) << path;
            continue;
        }
        Frame expected;
        ASSERT_TRUE(readFramePng(path, expected)) << "missing " << path;
        ASSERT_EQ(expected.width, kWidth);
        ASSERT_EQ(expected.height, kHeight);
        EXPECT_EQ(frame.pixels, expected.pixels)
            << path << ": " << firstDifference(frame, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleModels, Golden, ::testing::Values("cube", "steps"));
