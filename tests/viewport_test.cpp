// Sizing a scene to its framebuffer.
#include "raster/viewport.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "view/angle_tables.hpp"

#include "tests/support/block_size.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {
// Walks the chain of owned records from its head; an empty chain counts 0.
int ownedCount(const Scene& scene) {
    int n = 0;
    for (const OwnedRecord* e = scene.owned; e != nullptr; e = e->next) {
        ++n;
    }
    return n;
}

// Each of the four span arrays needs one 32-bit entry per row; a larger block passes too. A failed
// ASSERT_NE leaves only this helper, and the calling test goes on.
void expectSpanRows(const Scene& scene, int rows) {
    for (const std::int32_t* span : {scene.leftX, scene.rightX, scene.leftI, scene.rightI}) {
        ASSERT_NE(span, nullptr);
        EXPECT_GE(blockSize(span), rows * sizeof(std::int32_t));
    }
}
} // namespace

TEST(Viewport, SizesTheSceneToTheFramebuffer) {
    // The last column and row are one less than the size, and the centre is half the size rounded
    // down: 641 gives maxX 640 and centerX 320, and a single pixel has its centre at 0.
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
        Scene scene;
        setViewport(scene, c.width, c.height);
        EXPECT_EQ(scene.maxX, c.maxX);
        EXPECT_EQ(scene.maxY, c.maxY);
        EXPECT_EQ(scene.centerX, c.centerX);
        EXPECT_EQ(scene.centerY, c.centerY);
        EXPECT_EQ(scene.clipLeft, 0);
        EXPECT_EQ(scene.clipTop, 0);
        // The right and bottom clip edges are the full width and height, one more than maxX and
        // maxY.
        EXPECT_EQ(scene.clipRight, c.width);
        EXPECT_EQ(scene.clipBottom, c.height);
        EXPECT_EQ(scene.rowOffset[0], 0);
        // Row offsets count bytes, four to a pixel: at 320 x 200 the last row starts at 199 * 320
        // * 4 = 254720.
        EXPECT_EQ(scene.rowOffset[c.height - 1], (c.height - 1) * c.width * 4);
        expectSpanRows(scene, c.height);
    }
}

TEST(Viewport, RowOffsetsOf320By200) {
    Scene scene;
    setViewport(scene, 320, 200);
    EXPECT_EQ(scene.rowOffset[1], 1280);
    EXPECT_EQ(scene.rowOffset[199], 254720);
}

TEST(Viewport, ShrinkingKeepsTheRowsBeyondTheNewHeight) {
    Scene scene;
    // The larger size must come first, so that the second call finds rows it does not need. It
    // rewrites rows 0 to 199 with a stride of 320 * 4 = 1280, and rows 200 to 479 keep the 2560 of
    // the 640-wide frame.
    setViewport(scene, 640, 480);
    setViewport(scene, 320, 200);
    EXPECT_EQ(scene.rowOffset[199], 199 * 1280);
    EXPECT_EQ(scene.rowOffset[200], 200 * 2560);
    EXPECT_EQ(scene.rowOffset[479], 479 * 2560);
}

TEST(Viewport, FramesTallerThanTheTableGetMoreRows) {
    Scene scene;
    setViewport(scene, 16, 5000);
    // Stops the test before the lookups below could read past the table's end.
    ASSERT_GE(scene.rowOffset.size(), 5000u);
    // Row 4096 is the first one past a table of 4096 entries; 16 pixels make a stride of 64 bytes.
    EXPECT_EQ(scene.rowOffset[4096], 4096 * 64);
    EXPECT_EQ(scene.rowOffset[4999], 4999 * 64);
    EXPECT_EQ(scene.maxY, 4999);
    expectSpanRows(scene, 5000);
}

TEST(Viewport, KeepsExactlyOneWorkPoint) {
    Scene scene;
    setViewport(scene, 320, 200);
    ASSERT_NE(scene.work, nullptr);
    EXPECT_EQ(ownedCount(scene), 1);
    // Sizing the same scene again must not add a second record to the owned chain, whose one entry
    // is the work point.
    setViewport(scene, 320, 200);
    EXPECT_EQ(ownedCount(scene), 1);
    EXPECT_EQ(scene.owned->record, scene.work);
    EXPECT_EQ(scene.work->world.z, 1.0f);
    EXPECT_EQ(scene.work->local.z, 1.0f);
    EXPECT_EQ(scene.work->world.x, 0.0f);
}

TEST(Viewport, BuildsTheAngleTables) {
    Scene scene;
    setViewport(scene, 320, 200);
    // The tables are indexed in whole degrees, and the values are compared exactly, without a
    // tolerance.
    EXPECT_EQ(sinTable[90], 1.0f);
    EXPECT_EQ(cosTable[1], 0.9998477f);
}

// Sizes no real host passes must still leave a scene that draws nothing.
TEST(Viewport, UnusableSizesLeaveNoDrawableRow) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // Besides zero and negative sizes, these are frames whose byte count does not fit 32 bits:
    // 65536 * 65536 is 2^32, which would wrap to 0, and {1, kMax} is too large once multiplied by
    // four bytes a pixel.
    const struct {
        std::int32_t width, height;
    } cases[] = {{0, 0},         {-5, 10},  {10, -5},     {kMin, kMin},
                 {65536, 65536}, {0, kMax}, {kMax, kMax}, {1, kMax}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Scene scene;
        setViewport(scene, c.width, c.height);
        // With maxY below 0, a loop over rows 0 to maxY has nothing to visit.
        EXPECT_LT(scene.maxY, 0);
        EXPECT_LE(scene.rowOffset.size(), 4096u); // nothing was sized for such a frame
    }
}
