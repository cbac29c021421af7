// Frame passes through the instance's table: nothing before a model, the
// model's frames exactly as the core pipeline draws them once one is loaded.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

namespace {

using namespace effect_test;

kwo_client::Effect effectWith(const std::string& file, std::uint32_t color = 0x00FF00) {
    writeModel(file, sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, color, file));
    EXPECT_TRUE(shownBoxes().empty());
    return effect;
}

TEST(FramePass, ANewInstanceLeavesTheFrameAlone) {
    kwo_client::Effect effect = module().newEffect();
    const Frame frame = renderPasses(effect, 64, 48, 3, 0x123456);
    EXPECT_EQ(drawnPixels(frame, 0x123456), 0);
}

TEST(FramePass, DrawsTheCoreFramesTurnByTurn) {
    const std::string cube = sampleModel("cube");
    for (int passes : {1, 2, 45}) {
        kwo_client::Effect fresh = effectWith("PASSES.ASC", 0xFF8000);
        const Frame drawn = renderPasses(fresh, 160, 120, passes);
        EXPECT_GT(drawnPixels(drawn), 0);
        EXPECT_EQ(drawn, referencePasses(cube, 160, 120, passes, 0xFF8000)) << passes;
    }
}

TEST(FramePass, DrawsOverThePictureWithoutClearingIt) {
    kwo_client::Effect effect = effectWith("OVER.ASC");
    const Frame kept = renderPasses(effect, 80, 60, 10, 0x000010, true);
    kwo_client::Effect other = effectWith("OVER.ASC");
    const Frame cleared = renderPasses(other, 80, 60, 10, 0x000010, false);
    EXPECT_GT(drawnPixels(kept, 0x000010), drawnPixels(cleared, 0x000010))
        << "earlier turns stay in a kept picture";
}

TEST(FramePass, FollowsEveryChangeOfTheFrameSize) {
    kwo_client::Effect effect = effectWith("SIZES.ASC");
    const std::string cube = sampleModel("cube");
    // Width alone, height alone, both: each pass must be drawn for its own size.
    const int sizes[][2] = {{120, 90}, {200, 90}, {200, 150}, {64, 48}, {64, 48}};
    int passes = 0;
    for (const auto& size : sizes) {
        ++passes;
        Frame frame(static_cast<std::size_t>(size[0] * size[1]), 0);
        effect.renderFrame(frame.data(), size[0], size[1]);
        // The reference turns as many times, all at this size: only the last pass counts.
        EXPECT_EQ(frame, referencePasses(cube, size[0], size[1], passes, 0x00FF00))
            << size[0] << "x" << size[1];
    }
}

TEST(FramePass, SwitchedOffDrawsNothingAndKeepsTheModel) {
    kwo_client::Effect effect = effectWith("SWITCH.ASC");
    renderPasses(effect, 80, 60, 5);
    Block block = savedSettings(effect);
    block[0] = 0;
    restore(effect, block);
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 3)), 0);
    block[0] = 1;
    restore(effect, block); // reloads the file: the model starts from its own pose
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00));
}

TEST(FramePass, PassesWithNothingToDrawIntoStillTurnTheModel) {
    // D: a pass drawn into a frame; N: a pass without a framebuffer; E: a
    // pass with a frame of no pixels. Every one of them turns the model a
    // degree, so each drawn frame is the core's after all passes so far.
    const std::string sequences[] = {
        "ND", "NNND", "DND", "D" + std::string(20, 'N') + "D", "DDNDNNDD", "NENDEND",
    };
    const std::string cube = sampleModel("cube");
    for (const std::string& sequence : sequences) {
        SCOPED_TRACE(sequence);
        kwo_client::Effect effect = effectWith("UNSEEN.ASC");
        int passes = 0;
        for (const char pass : sequence) {
            ++passes;
            if (pass == 'N') {
                EXPECT_EQ(effect.renderFrame(nullptr, 80, 60), 0);
            } else if (pass == 'E') {
                Frame unused(1, 0);
                EXPECT_EQ(effect.renderFrame(unused.data(), 0, 0), 0);
            } else {
                EXPECT_EQ(renderPasses(effect, 80, 60, 1),
                          referencePasses(cube, 80, 60, passes, 0x00FF00))
                    << "pass " << passes;
            }
        }
    }
}

TEST(FramePass, FramesWithoutPixelsOrPictureDrawNothing) {
    kwo_client::Effect effect = effectWith("EMPTYFRAME.ASC");
    Frame guard(64, 0x55555555);
    EXPECT_EQ(effect.renderFrame(nullptr, 640, 480), 0);
    for (const auto& size :
         {std::pair{0, 0}, std::pair{-5, 10}, std::pair{10, -5}, std::pair{0, 8}}) {
        EXPECT_EQ(effect.renderFrame(guard.data(), size.first, size.second), 0);
    }
    EXPECT_EQ(drawnPixels(guard, 0x55555555), 0);
    EXPECT_GT(drawnPixels(renderPasses(effect, 80, 60, 1)), 0) << "drawing resumes";
}

// The page draws a large model with two instances taking turns: each draws
// every other pass and turns without a framebuffer in between. Their frames
// must be those of one instance drawing every pass, also where faces go
// behind the eye and their vertices keep old screen positions.
TEST(FramePass, TwoInstancesTakingTurnsDrawTheFramesOfOne) {
    // The eye close to the steps, which turn through it: in about a third of the
    // passes some vertices are behind the eye while others are drawn.
    std::string inside = sampleModel("steps");
    const std::string camera = "Position:  X: 500 Y: -1000 Z: 700";
    ASSERT_NE(inside.find(camera), std::string::npos);
    inside.replace(inside.find(camera), camera.size(), "Position:  X: 60 Y: -60 Z: 30");
    const std::pair<std::string, std::string> models[] = {
        {"TURNS-CASTLE.ASC", sampleModel("castle")},
        {"TURNS-INSIDE.ASC", inside},
    };
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    for (const auto& [file, text] : models) {
        SCOPED_TRACE(file);
        writeModel(file, text);
        kwo_client::Effect every = module().newEffect();
        kwo_client::Effect taking[2] = {module().newEffect(), module().newEffect()};
        for (const kwo_client::Effect* effect : {&every, &taking[0], &taking[1]}) {
            restore(*effect, settingsBlock(1, 0x00FF00, file));
        }
        ASSERT_TRUE(shownBoxes().empty());
        int drawn = 0;
        for (int pass = 1; pass <= 400; ++pass) {
            const Frame wanted = renderPasses(every, kWidth, kHeight, 1);
            drawn += drawnPixels(wanted) > 0 ? 1 : 0;
            EXPECT_EQ(renderPasses(taking[pass % 2], kWidth, kHeight, 1), wanted)
                << "pass " << pass;
            taking[(pass + 1) % 2].renderFrame(nullptr, kWidth, kHeight);
        }
        EXPECT_GT(drawn, 100);
    }
}

} // namespace
