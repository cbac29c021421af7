// Loading models into an instance: missing, malformed and hostile files, and
// what stays of an earlier model. A missing file is told in the "Warning"
// message box, and the instance draws nothing until a model that is there
// loads.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <filesystem>

namespace {

using namespace effect_test;

// Restores a block that names the model while gtest captures stdout, and returns what was printed
// meanwhile. Captures of one stream cannot nest, so the restore must not start another.
std::string loadPrinting(const kwo_client::Effect& effect, const std::string& name) {
    testing::internal::CaptureStdout();
    restore(effect, settingsBlock(1, 0x00FF00, name));
    return testing::internal::GetCapturedStdout();
}

TEST(ModelLoading, AMissingFileWarnsAndAGoodOneLoadsAfterwards) {
    writeModel("GOOD.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "GOOD.ASC"));
    ASSERT_TRUE(shownBoxes().empty());
    ASSERT_GT(drawnPixels(renderPasses(effect, 80, 60, 3)), 0);

    restore(effect, settingsBlock(1, 0x00FF00, "ABSENT.ASC"));
    expectMissingModelWarning();
    // The same instance drew pixels before the failed load, so a count of 0 shows that the cube
    // was dropped, not that it was out of sight.
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 5)), 0);
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "ABSENT.ASC"))
        << "the name stays for the next save";

    restore(effect, settingsBlock(1, 0x00FF00, "GOOD.ASC"));
    EXPECT_TRUE(shownBoxes().empty()) << "no warning for a model that is there";
    // Eight passes (3 + 5) have run on this instance by now, yet the frame must equal pass 1 of
    // the reference: a fresh load starts the count again.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00));
}

TEST(ModelLoading, AListedFileGoneBeforeItIsChosenWarnsToo) {
    const std::filesystem::path gone = writeModel("FLEETING.ASC", sampleModel("cube"));
    writeModel("STAYING.ASC", sampleModel("steps"));
    HWND parent = createHostWindow();
    kwo_client::Effect effect = module().newEffect();
    HWND panel = effect.openConfigPanel(module().handle(), parent);
    ASSERT_NE(panel, nullptr);
    // The file goes only after the panel has opened, so the name can still be chosen while there
    // is nothing left to open.
    std::filesystem::remove(gone);
    shownBoxes();

    // No pixel count is negative, so if the callback below never ran, the check for 0 would fail
    // instead of passing by accident.
    int drawnDuringBox = -1;
    whileBoxOpen([&] { drawnDuringBox = drawnPixels(renderPasses(effect, 80, 60, 1)); });
    const bool listed = choose(panel, "FLEETING.ASC");
    // The callback refers to locals of this test, so it is taken off before the first ASSERT that
    // could return early and leave it behind.
    whileBoxOpen(nullptr);
    ASSERT_TRUE(listed) << "listed before it went";
    expectMissingModelWarning();
    EXPECT_EQ(drawnDuringBox, 0) << "a pass during the load draws nothing";
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 2)), 0);

    ASSERT_TRUE(choose(panel, "STAYING.ASC"));
    EXPECT_TRUE(shownBoxes().empty()) << "no warning for a model that is there";
    // No block was restored here, so the expected colour is the one a new instance starts with.
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("steps"), 80, 60, 1, 0x00FF00));
    // The panel goes first, while its handle is sure to be valid: destroying a parent window also
    // destroys its children.
    DestroyWindow(panel);
    DestroyWindow(parent);
}

TEST(ModelLoading, AMalformedFileIsReportedAndLeavesNoModel) {
    writeModel("BROKEN.ASC", malformedModel());
    writeModel("GOOD.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "GOOD.ASC"));
    // The good model is drawn once first, so the malformed file has a working model to displace.
    renderPasses(effect, 80, 60, 1);

    // Printed for a console, and in the Warning box for a windowed host.
    const std::string printed = loadPrinting(effect, "BROKEN.ASC");
    // Compared letter for letter, so the spelling has to stay as the module prints it. The console
    // text ends in a newline and the box text does not.
    const std::string said = "Number not found in file.Exitting...";
    EXPECT_NE(printed.find(said + "\n"), std::string::npos) << printed;
    expectWarning(said);
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 2)), 0);

    // Only the capture is wanted here; the returned text is dropped.
    loadPrinting(effect, "GOOD.ASC");
    EXPECT_TRUE(shownBoxes().empty()) << "a good model brings no box";
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00));
}

TEST(ModelLoading, LoadingTheSameNameAgainStartsFromTheFilesPose) {
    writeModel("AGAIN.ASC", sampleModel("steps"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "AGAIN.ASC"));
    renderPasses(effect, 96, 72, 40);
    restore(effect, settingsBlock(1, 0x00FF00, "AGAIN.ASC"));
    // Had the second load kept the old pose, these would be passes 41 and 42; they must match a
    // reference that ends at pass 2.
    EXPECT_EQ(renderPasses(effect, 96, 72, 2),
              referencePasses(sampleModel("steps"), 96, 72, 2, 0x00FF00));
}

TEST(ModelLoading, AFileWithoutMeshesKeepsItsCameraForTheNextFile) {
    // The first file only has a camera far out on the first axis; the
    // second file's mesh is then seen through that camera, not its own.
    const std::string cameraOnly = "Camera (Far):\n"
                                   "Position:  X:900 Y:0 Z:0\n"
                                   "Target:  X:0 Y:0 Z:0\n"
                                   "Bank angle: 0 degrees\n";
    writeModel("CAMERA.ASC", cameraOnly);
    writeModel("MESH.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "CAMERA.ASC"));
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 1)), 0) << "no mesh, nothing drawn";
    restore(effect, settingsBlock(1, 0x00FF00, "MESH.ASC"));
    const Frame seen = renderPasses(effect, 80, 60, 1);
    // Rules out two empty frames agreeing in the comparison that follows.
    EXPECT_GT(drawnPixels(seen), 0);
    // Loading the two files in turn must draw what one text holding both draws, with the camera
    // section in front.
    EXPECT_EQ(seen, referencePasses(cameraOnly + sampleModel("cube"), 80, 60, 1, 0x00FF00));
    // Guards the check above: if the cube looked the same without the far camera, equality would
    // prove nothing.
    EXPECT_NE(seen, referencePasses(sampleModel("cube"), 80, 60, 1, 0x00FF00));
}

TEST(ModelLoading, NamesAreOpenedWithoutRegardToLetterCase) {
    // The names differ only in case, so on a case-sensitive file system opening the name as given
    // would not find the file.
    writeModel("lower.asc", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "LOWER.ASC"));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_GT(drawnPixels(renderPasses(effect, 80, 60, 1)), 0);
}

TEST(ModelLoading, AFolderIsNotAModelFile) {
    // The name exists on disk, so a test for existence alone would accept it. An existing folder
    // is no error here, so the test can be repeated.
    std::filesystem::create_directories(moduleFolder() / "FOLDER.ASC.D");
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "FOLDER.ASC.D"));
    expectMissingModelWarning();
}

// Names from a stored block that reach outside the model folder, or name a
// device, are refused as files that are not there, although such files exist.
TEST(ModelLoading, NamesOutsideTheFolderAreRefusedAndKept) {
    // The file lies one level above the model folder, where "../OUTSIDE.ASC" would reach it.
    // Overwriting lets the copy succeed even if an earlier run left the file behind.
    const std::filesystem::path outside = moduleFolder().parent_path() / "OUTSIDE.ASC";
    std::filesystem::copy_file(std::filesystem::path(ORX_SOURCE_DIR) / "models" / "cube.asc",
                               outside, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(moduleFolder() / "SUB");
    writeModel("SUB/INNER.ASC", sampleModel("cube"));
    const std::string up = "../OUTSIDE.ASC";
    const std::string absolute = outside.string();
    // Both separators are tried for the parent folder and for a subfolder. "C:OUTSIDE.ASC" has a
    // drive but no root, so Windows takes it relative to that drive's current folder; "CON" and
    // "nul.asc" are device names there, the second despite its extension.
    const std::string names[] = {up,
                                 "..\\OUTSIDE.ASC",
                                 absolute,
                                 "SUB/INNER.ASC",
                                 "SUB\\INNER.ASC",
                                 "C:OUTSIDE.ASC",
                                 "..",
                                 "CON",
                                 "nul.asc"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A new instance for each name, so no state from the previous name can affect the result.
        kwo_client::Effect effect = module().newEffect();
        const Block block = settingsBlock(1, 0x00FF00, name);
        restore(effect, block);
        expectMissingModelWarning();
        EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 1)), 0);
        EXPECT_EQ(savedSettings(effect), block) << "saved back unchanged";
    }
    std::filesystem::remove(outside);
}

TEST(ModelLoading, NamesTooLongForTheModelNameAreCutAndNotLoaded) {
    // 261 characters is the most that is kept: 261 comes back whole, while 262, 300 and 5000 all
    // come back as 261.
    for (std::size_t length : {261u, 262u, 300u, 5000u}) {
        SCOPED_TRACE(length);
        kwo_client::Effect effect = module().newEffect();
        restore(effect, settingsBlock(1, 0x00FF00, std::string(length, 'N')));
        expectMissingModelWarning();
        EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, std::string(261, 'N')));
    }
}

} // namespace
