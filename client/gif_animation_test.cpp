// GifAnimation written to a file and read back with giflib's reader: the
// palette of distinct colours while there are at most 256, the 6 x 6 x 6
// cube beyond, and frames stored as the rectangle that changed.
#include "gif_animation.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Picture = std::vector<std::uint32_t>;

struct ReadBack {
    int width = 0;
    int height = 0;
    int paletteSize = 0;
    std::vector<Picture> pictures; // the canvas after each frame
};

ReadBack readGif(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    ReadBack out;
    if (gif == nullptr) {
        return out;
    }
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    const ColorMapObject* map = gif->SColorMap;
    out.paletteSize = map != nullptr ? map->ColorCount : 0;
    Picture canvas(static_cast<std::size_t>(out.width) * out.height, 0xFFFFFFFF);
    for (int n = 0; n < gif->ImageCount; ++n) {
        const SavedImage& image = gif->SavedImages[n];
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
                canvas[static_cast<std::size_t>(d.Top + y) * out.width + d.Left + x] =
                    std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
            }
        }
        out.pictures.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The cube level nearest each channel, at 0, 51, ..., 255.
std::uint32_t nearestCubeColor(std::uint32_t rgb) {
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int channel = static_cast<int>(rgb >> shift & 0xFF);
        int best = 0;
        for (int level = 0; level <= 255; level += 51) {
            if (std::abs(channel - level) < std::abs(channel - best)) {
                best = level;
            }
        }
        out |= static_cast<std::uint32_t>(best) << shift;
    }
    return out;
}

std::string scratchFile() {
    const std::string name = "kwo_gif_test_" + std::to_string(::getpid()) + ".gif";
    return (std::filesystem::temp_directory_path() / name).string();
}

class GifAnimationTest : public ::testing::Test {
  protected:
    std::string path = scratchFile();
    void TearDown() override { std::remove(path.c_str()); }
};

constexpr int kWidth = 20;
constexpr int kHeight = 15;

// A picture of `colors` distinct colours (colours repeat past that), each
// picked away from the others by a step that differs per `seed`.
Picture manyColors(int colors, std::uint32_t seed) {
    Picture picture(kWidth * kHeight);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = (static_cast<std::uint32_t>(i % colors) * 0x010307u + seed) & 0xFFFFFF;
    }
    return picture;
}

TEST_F(GifAnimationTest, FewColoursComeBackExactlyFrameAfterFrame) {
    const Picture plain(kWidth * kHeight, 0x102030);
    Picture onePixel = plain;
    onePixel[3 * kWidth + 4] = 0xFFCC00;
    // One pixel changes, then nothing, then 254 new colours fill the palette to 256.
    const std::vector<Picture> frames = {plain, onePixel, onePixel, manyColors(254, 7)};

    kwo_client::GifAnimation gif(kWidth, kHeight);
    for (const Picture& frame : frames) {
        gif.addFrame(frame.data());
    }
    EXPECT_FALSE(gif.usesColorCube());
    gif.write(path, 4);

    const ReadBack back = readGif(path);
    EXPECT_EQ(back.width, kWidth);
    EXPECT_EQ(back.height, kHeight);
    EXPECT_EQ(back.paletteSize, 256);
    ASSERT_EQ(back.pictures.size(), frames.size());
    for (std::size_t n = 0; n < frames.size(); ++n) {
        EXPECT_EQ(back.pictures[n], frames[n]) << "frame " << n;
    }
}

TEST_F(GifAnimationTest, PastTwoHundredFiftySixColoursEveryFrameGoesToTheCube) {
    // The first frame is exact until the second brings too many colours.
    const std::vector<Picture> frames = {Picture(kWidth * kHeight, 0x102030),
                                         manyColors(300, 0x400000), manyColors(3, 0x0000F0)};
    kwo_client::GifAnimation gif(kWidth, kHeight);
    gif.addFrame(frames[0].data());
    EXPECT_FALSE(gif.usesColorCube());
    gif.addFrame(frames[1].data());
    EXPECT_TRUE(gif.usesColorCube());
    gif.addFrame(frames[2].data());
    gif.write(path, 2);

    const ReadBack back = readGif(path);
    EXPECT_EQ(back.paletteSize, 256); // 216 cube colours in a table of 256
    ASSERT_EQ(back.pictures.size(), frames.size());
    for (std::size_t n = 0; n < frames.size(); ++n) {
        for (std::size_t i = 0; i < frames[n].size(); ++i) {
            ASSERT_EQ(back.pictures[n][i], nearestCubeColor(frames[n][i]))
                << "frame " << n << " pixel " << i;
        }
    }
}

TEST_F(GifAnimationTest, AnUnwritableFileIsReported) {
    kwo_client::GifAnimation gif(kWidth, kHeight);
    const Picture frame(kWidth * kHeight, 0);
    gif.addFrame(frame.data());
    EXPECT_THROW(gif.write("/nonexistent-folder/x.gif", 2), std::runtime_error);
}

} // namespace
