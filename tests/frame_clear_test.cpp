// kwo-host's clear of the frame before each pass: every word, whatever the
// colour and the frame's size against the block it copies.
#include "client/frame_clear.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

TEST(FrameClear, SetsEveryWordAndNothingBeyond) {
    for (std::uint32_t color : {0x000000u, 0xFFFFFFu, 0x00FF00u, 0x123456u, 0x010101u}) {
        for (std::size_t words : {0u, 1u, 7u, 4095u, 4096u, 4097u, 8192u, 640u * 480u + 3u}) {
            SCOPED_TRACE(testing::Message() << std::hex << color << std::dec << ", " << words);
            std::vector<std::uint32_t> frame(words + 2, 0xDEADBEEFu);
            kwo_client::clearFrame(frame.data() + 1, words, color);
            EXPECT_EQ(frame.front(), 0xDEADBEEFu);
            EXPECT_EQ(frame.back(), 0xDEADBEEFu);
            EXPECT_TRUE(std::all_of(frame.begin() + 1, frame.end() - 1,
                                    [color](std::uint32_t p) { return p == color; }));
        }
    }
}
