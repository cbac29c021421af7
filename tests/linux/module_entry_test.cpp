// A module loaded from a folder near the path limit, on the stand-in: on
// Windows the module's own path (262 characters) would be past MAX_PATH.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace effect_test;

// A module whose folder leaves no room for "*.ASC" in the 260-byte search
// pattern, and whose model paths can outgrow 511 characters: its folder
// still works for short names, the panel's list stays empty, and a long name
// is a missing file.
TEST(ModuleEntry, AModuleInAFolderNearThePathLimit) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("orx-deep-" + std::to_string(::getpid()));
    // 256 characters of folder with its separator: too long for the pattern,
    // short enough that the cut module path still ends in it.
    while (folder.string().size() < 255) {
        folder /= std::string(std::min<std::size_t>(60, 255 - folder.string().size() - 1), 'd');
    }
    ASSERT_EQ(folder.string().size(), 255u);
    fs::create_directories(folder);
    fs::copy_file(ORX_MODULE_PATH, folder / "3d.orx");
    fs::copy_file(fs::path(ORX_SOURCE_DIR) / "models" / "cube.asc", folder / "C.ASC");
    {
        kwo_client::Module deep((folder / "3d.orx").string());
        ASSERT_TRUE(deep.ok());
        kwo_client::Effect effect = deep.newEffect();
        restore(effect, settingsBlock(1, 0x00FF00, "C.ASC"));
        EXPECT_TRUE(shownBoxes().empty());
        EXPECT_GT(drawnPixels(renderPasses(effect, 80, 60, 1)), 0);

        HWND parent = createHostWindow();
        HWND panel = effect.openConfigPanel(deep.handle(), parent);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(listEntries(panel).empty());
        DestroyWindow(panel);
        DestroyWindow(parent);

        restore(effect, settingsBlock(1, 0x00FF00, std::string(258, 'L')));
        const auto boxes = shownBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Warning");
    }
    std::error_code ignored;
    fs::remove_all(fs::temp_directory_path() / ("orx-deep-" + std::to_string(::getpid())), ignored);
}

} // namespace
