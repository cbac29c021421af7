// The castle is the model the README's first command shows turning at
// 640 x 480. A line with an end off the screen is dropped whole, so every
// vertex must stay on the screen at every degree of the turn, and the castle
// should fill most of the frame while it does.
#include "raster/render_target.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "support/model_text.hpp"
#include "view/frame_pass.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Bounds {
    int left = kWidth, right = -1, top = kHeight, bottom = -1;

    void add(const ScreenPosition& p) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
};

bool onScreen(float viewZ, const ScreenPosition& p) {
    return viewZ > 0 && p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight;
}
} // namespace

TEST(DemoModel, StaysOnTheScreenAndFillsMostOfItAllTheWayRound) {
    Scene scene;
    RenderTarget target;
    const ReadOutcome read = readModelText(scene, sampleModel("castle"));
    ASSERT_EQ(read.failure, nullptr) << read.output;
    ASSERT_FALSE(scene.meshes.empty());

    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
    Bounds seen;
    for (int degree = 1; degree <= 360; ++degree) {
        std::fill(frame.begin(), frame.end(), 0u);
        renderScene(scene, target, frame.data(), kWidth, kHeight);
        for (const Mesh* mesh : scene.meshes) {
            for (int v = 0; v < mesh->vertexCount; ++v) {
                const ScreenPosition& p = mesh->vertices.screen[v];
                ASSERT_TRUE(onScreen(mesh->vertices.viewZ[v], p))
                    << "vertex " << v << " at (" << p.x << ", " << p.y << ") after " << degree
                    << " degrees";
                seen.add(p);
            }
        }
    }
    EXPECT_GE(seen.right - seen.left, kWidth * 8 / 10);
    EXPECT_GE(seen.bottom - seen.top, kHeight * 8 / 10);
}
