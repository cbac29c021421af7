// Whatever a model file holds, reading it and drawing what was read must stay
// inside every buffer and end: damaged copies of real-looking files are read,
// then drawn in every shade mode into a framebuffer with guard words around it.
// The sanitizer build turns any stray access into a failure.
#include "raster/render_target.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "support/model_text.hpp"
#include "view/frame_pass.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {
const std::set<std::string> kMessages = {
    "String \"Vertices\" not found in file.Exitting...\n",
    "String \"Faces\" not found in file.Exitting...\n",
    "String \"Vertex\" not found in file.Exitting...\n",
    "String \"list\" not found in file.Exitting...\n",
    "String \"Face\" not found in file.Exitting...\n",
    "String \"Position\" not found in file.Exitting...\n",
    "String \"Target\" not found in file.Exitting...\n",
    "String \"A\" not found in file.Exitting...\n",
    "String \"B\" not found in file.Exitting...\n",
    "String \"C\" not found in file.Exitting...\n",
    "Token longer than 79 characters in file.Exitting...\n",
    "Number not found in file.Exitting...\n",
    "Number out of range in file.Exitting...\n",
    "Face index out of range in file.Exitting...\n",
};

const char* const kFragments[] = {
    "Tri-mesh,", "Vertices:", "Faces:",  "Vertex",      "list:",      "Face", "Mapped",   "Direct",
    "Camera",    "Position:", "Target:", " A:",         " B:",        " C:",  ":",        "1e39",
    "-1e39",     "-0",        "999999",  "-2147483648", "2147483648", "nan",  "0.000001", "\r\n",
    "\n",        " ",         "1e-45",   "4e38",        "-",          ".",    "e",        "Page 3",
};

std::string mutate(std::string text, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = text.empty() ? 0 : random() % text.size();
        switch (random() % 5) {
        case 0: // one byte changed to anything at all
            if (!text.empty()) {
                text[at] = static_cast<char>(random() % 256);
            }
            break;
        case 1: // a stretch cut out
            text.erase(at, random() % 40);
            break;
        case 2: // a stretch repeated
            text.insert(at, text.substr(at, random() % 60));
            break;
        case 3: // a keyword or number dropped in
            text.insert(at, kFragments[random() % std::size(kFragments)]);
            break;
        default: // the file cut short
            text.resize(at);
            break;
        }
    }
    return text;
}

// Draws a few frames in every shade mode into a small frame with guard words
// before and after it.
void drawEveryMode(Scene& scene) {
    constexpr int kWidth = 48;
    constexpr int kHeight = 32;
    constexpr std::uint32_t kGuard = 0xDEADBEEF;
    constexpr std::size_t kPad = 64;
    std::vector<std::uint32_t> buffer(kWidth * kHeight + 2 * kPad, 0);
    std::fill(buffer.begin(), buffer.begin() + kPad, kGuard);
    std::fill(buffer.end() - kPad, buffer.end(), kGuard);
    RenderTarget target;
    for (ShadeMode mode = 0; mode <= 11; ++mode) {
        for (std::int32_t m = 0; m < scene.meshCount; ++m) {
            scene.meshes[m]->setMode(mode);
        }
        for (int frame = 0; frame < 3; ++frame) {
            renderScene(scene, target, buffer.data() + kPad, kWidth, kHeight);
        }
    }
    for (std::size_t i = 0; i < kPad; ++i) {
        ASSERT_EQ(buffer[i], kGuard);
        ASSERT_EQ(buffer[buffer.size() - 1 - i], kGuard);
    }
}
} // namespace

TEST(Robustness, DamagedModelFilesNeverLeaveTheirBuffers) {
    const std::string samples[] = {
        sampleModel("cube"),
        sampleModel("steps"),
    };
    std::mt19937 random(20261222);
    int read = 0;
    int rejected = 0;
    for (int round = 0; round < 600; ++round) {
        const std::string text = mutate(samples[round % 2], random);
        Scene scene;
        const ReadOutcome r = readModelText(scene, text);
        if (r.failure != nullptr) {
            ++rejected;
            ASSERT_TRUE(kMessages.count(r.failure)) << r.failure;
            // The message is the last thing printed.
            const std::string message = r.failure;
            ASSERT_GE(r.output.size(), message.size());
            ASSERT_EQ(r.output.substr(r.output.size() - message.size()), message);
            continue;
        }
        ++read;
        drawEveryMode(scene);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "round " << round << " drew outside the frame:\n" << text;
            return;
        }
    }
    // Both outcomes must have been exercised for the run to mean anything.
    EXPECT_GT(read, 50);
    EXPECT_GT(rejected, 50);
}
