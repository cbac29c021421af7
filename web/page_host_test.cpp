// The page's host code, natively: each picture is its own pass drawn over its
// own background, though the picture clears the framebuffer for the next pass.
#include "client/platform.hpp"
#include "client/settings_file.hpp"
#include "client/staging.hpp"
#include "files/program_path.hpp"
#include "page_host.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::uint8_t> canvasBytes(const std::vector<std::uint32_t>& frame) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t pixel : frame) {
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                      static_cast<std::uint8_t>(pixel), 0xFF});
    }
    return bytes;
}

TEST(PageHost, EachPictureIsItsPassOverItsBackground) {
    kwo_client::StagingFolder staging;
    const std::filesystem::path module =
        staging.place(kwo_files::executablePath().parent_path() / "3d.orx", "3d.orx");
    staging.place(std::filesystem::path(ORX_SOURCE_DIR) / "models" / "steps.asc", "steps.asc");
    kwo_client::quietMessageBoxes();
    // `shown` takes its pictures as the page does; `fresh` only runs the
    // passes, so each of its frames is cleared by its pass alone.
    kwo_page::PageHost shown(module.string());
    kwo_page::PageHost fresh(module.string());
    ASSERT_TRUE(shown.ok());
    for (kwo_page::PageHost* host : {&shown, &fresh}) {
        host->resize(320, 200);
        host->loadSettings(kwo_client::encodeSettings({1, 0xFF8000, "steps.asc"}));
        ASSERT_TRUE(host->takeMessageBoxes().empty());
    }
    const std::uint32_t backgrounds[] = {0x000000,   0x000000, 0x102030, 0x102030,
                                         0xFF102030, 0x000000, 0x000000};
    int pass = 0;
    for (const std::uint32_t background : backgrounds) {
        ++pass;
        shown.runPass(background);
        fresh.runPass(background);
        const std::vector<std::uint8_t> wanted = canvasBytes(fresh.framebuffer());
        const std::size_t size = wanted.size();
        const std::vector<std::uint8_t> picture(shown.picture(), shown.picture() + size);
        EXPECT_EQ(picture, wanted) << "pass " << pass;
        EXPECT_EQ(std::vector<std::uint8_t>(shown.picture(), shown.picture() + size), picture)
            << "the picture again, pass " << pass;
    }
    shown.resize(400, 300);
    fresh.resize(400, 300);
    shown.runPass(0x102030);
    fresh.runPass(0x102030);
    const std::vector<std::uint8_t> wanted = canvasBytes(fresh.framebuffer());
    EXPECT_EQ(std::vector<std::uint8_t>(shown.picture(), shown.picture() + wanted.size()), wanted)
        << "after a new size";
}

} // namespace
