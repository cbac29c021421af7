// Sizing a render target to its framebuffer.
#include "raster/render_target.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {
// The four span columns are indexed by the same row, so they must always have the same length.
void expectSpanRows(const RenderTarget& target, std::size_t rows) {
    const SpanBuffers& s = target.spans;
    for (const std::vector<std::int32_t>* span : {&s.leftX, &s.rightX, &s.leftI, &s.rightI}) {
        EXPECT_EQ(span->size(), rows);
    }
}
} // namespace

// The defaults are 320 and 200 themselves, while setViewport stores the last valid index, 319 and
// 199 for the same size.
TEST(Viewport, ANewTargetHasTheDefaultRange) {
    const RenderTarget target;
    EXPECT_EQ(target.maxX, 320);
    EXPECT_EQ(target.maxY, 200);
    EXPECT_EQ(target.framebuffer, nullptr);
    EXPECT_EQ(target.lastWidth, 0);
}

TEST(Viewport, SizesTheTargetToTheFramebuffer) {
    const struct {
        int width, height;
        int maxX, maxY, centerX, centerY;
    } cases[] = {
        {320, 200, 319, 199, 160, 100},
        {641, 481, 640, 480, 320, 240},
        {200, 640, 199, 639, 100, 320},
        {1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RenderTarget target;
        setViewport(target, c.width, c.height);
        EXPECT_EQ(target.maxX, c.maxX);
        EXPECT_EQ(target.maxY, c.maxY);
        EXPECT_EQ(target.centerX, c.centerX);
        EXPECT_EQ(target.centerY, c.centerY);
        EXPECT_EQ(target.rowOffset[0], 0);
        // Row offsets count bytes, at four per pixel: the last row of 641x481 starts at 480 * 2564
        // = 1230720.
        EXPECT_EQ(target.rowOffset[std::size_t(c.height - 1)], (c.height - 1) * c.width * 4);
        // The table keeps its 4096 rows even for a one-row frame, so its size says nothing about
        // the frame's height; maxY does.
        EXPECT_EQ(target.rowOffset.size(), 4096u);
        expectSpanRows(target, std::size_t(c.height));
    }
}

TEST(Viewport, RowOffsetsOf320By200) {
    RenderTarget target;
    setViewport(target, 320, 200);
    EXPECT_EQ(target.rowOffset[1], 1280);
    EXPECT_EQ(target.rowOffset[199], 254720);
}

TEST(Viewport, ShrinkingKeepsTheRowsBeyondTheNewHeight) {
    RenderTarget target;
    setViewport(target, 640, 480);
    // Only rows 0 to 199 are rewritten, at 1280 bytes each. Rows from 200 on still hold the
    // 2560-byte pitch of the wider frame, so no row past maxY may be looked up. The span columns,
    // in contrast, shrink to the new height.
    setViewport(target, 320, 200);
    EXPECT_EQ(target.rowOffset[199], 199 * 1280);
    EXPECT_EQ(target.rowOffset[200], 200 * 2560);
    EXPECT_EQ(target.rowOffset[479], 479 * 2560);
    expectSpanRows(target, 200);
}

TEST(Viewport, FramesTallerThanTheTableGetMoreRows) {
    RenderTarget target;
    setViewport(target, 16, 5000);
    ASSERT_GE(target.rowOffset.size(), 5000u);
    // Row 4096 is the first one past the usual table; at 16 pixels a row takes 64 bytes.
    EXPECT_EQ(target.rowOffset[4096], 4096 * 64);
    EXPECT_EQ(target.rowOffset[4999], 4999 * 64);
    EXPECT_EQ(target.maxY, 4999);
    expectSpanRows(target, 5000);
}

// Sizes no real host passes must still leave a target that draws nothing.
TEST(Viewport, UnusableSizesLeaveNoDrawableRow) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // Besides zero and negative sizes there are frames too big for 32-bit byte offsets. 65536 x
    // 65536 is 2^32 pixels, which would wrap to 0, and even a width of 1 at the greatest height
    // needs about 8 GB.
    const struct {
        std::int32_t width, height;
    } cases[] = {{0, 0},         {-5, 10},  {10, -5},     {kMin, kMin},
                 {65536, 65536}, {0, kMax}, {kMax, kMax}, {1, kMax}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RenderTarget target;
        setViewport(target, c.width, c.height);
        // A negative maxY leaves a loop over rows 0 to maxY with nothing to do.
        EXPECT_LT(target.maxY, 0);
        EXPECT_LE(target.rowOffset.size(), 4096u); // nothing was sized for such a frame
        expectSpanRows(target, 0);
    }
}
