// The columns meshes keep their properties in.
#include "scene/column.hpp"

#include "tests/support/block_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>

// Values are read back only after the last append, so an element lost or misplaced by any earlier
// growth is still caught. An empty column holds no block at all.
TEST(Column, AppendingKeepsOrderThroughEveryGrowth) {
    Column<std::int32_t> column;
    EXPECT_TRUE(column.empty());
    EXPECT_EQ(column.data(), nullptr);
    for (std::int32_t i = 0; i < 100000; ++i) {
        column.push_back(3 * i);
        ASSERT_EQ(column.size(), i + 1);
    }
    for (std::int32_t i = 0; i < column.size(); ++i) {
        ASSERT_EQ(column[i], 3 * i) << i;
    }
    EXPECT_GE(blockSize(column.data()), sizeof(std::int32_t) * 100000);
}

// Reserving takes exactly the room asked for, here 8000 bytes where a double has 8. Trimming keeps
// the elements that resize left, so the last of the ten is 9 * 0.5; trimming an empty column gives
// up the block entirely.
TEST(Column, ReservedRoomIsTakenWithoutMovingAndTrimmedAfter) {
    Column<double> column;
    column.reserve(1000);
    const double* block = column.data();
    for (int i = 0; i < 1000; ++i) {
        column.push_back(i * 0.5);
    }
    EXPECT_EQ(column.data(), block); // no growth while the reservation lasts
    column.reserve(10);              // never shrinks
    EXPECT_EQ(column.reservedBytes(), 1000 * sizeof(double));
    column.resize(10);
    column.shrinkToFit();
    EXPECT_EQ(column.reservedBytes(), 10 * sizeof(double));
    EXPECT_EQ(column[9], 4.5);
    column.resize(0);
    column.shrinkToFit();
    EXPECT_EQ(column.data(), nullptr);
    EXPECT_EQ(column.reservedBytes(), 0u);
}

// The second assign replaces the five sevens instead of adding to them, so the size drops to 2.
TEST(Column, AssignFillsAndReleaseEmpties) {
    Column<std::uint8_t> column;
    column.assign(5, 7);
    EXPECT_EQ(column.size(), 5);
    for (std::uint8_t v : column) {
        EXPECT_EQ(v, 7);
    }
    column.assign(2, 1);
    EXPECT_EQ(column.size(), 2);
    EXPECT_EQ(column[1], 1);
    column.release();
    EXPECT_TRUE(column.empty());
    column.push_back(9); // usable again
    EXPECT_EQ(column[0], 9);
}
