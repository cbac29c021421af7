// The configuration panel's tests, in a host's window: the suite's model
// files and what every test of the panel needs. The tests of both platforms
// are in config_panel_test.cpp here; what only one platform can see is in
// tests/linux/ and tests/windows/, in the same suite.
#pragma once

#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace effect_test {

class ConfigPanel : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The folder's model files, in mixed case; other files stay out of the list.
        writeModel("zeta.asc", sampleModel("cube"));
        writeModel("Alpha.ASC", sampleModel("steps"));
        writeModel("MID.asc", sampleModel("cube"));
        writeModel("notes.txt", "not a model");
    }
    void SetUp() override {
        shownBoxes();
        parent_ = createHostWindow();
    }
    void TearDown() override {
        EXPECT_TRUE(shownBoxes().empty()) << "a message box came up";
        DestroyWindow(parent_);
    }

    HWND open(const kwo_client::Effect& effect) const {
        HWND panel = effect.openConfigPanel(module().handle(), parent_);
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    // The entries of this suite's files; other tests of the process put
    // their own files in the folder too.
    static std::vector<std::string> modelEntries(HWND panel) {
        std::vector<std::string> models;
        for (const std::string& entry : listEntries(panel)) {
            if (entry == "ALPHA.ASC" || entry == "MID.ASC" || entry == "ZETA.ASC") {
                models.push_back(entry);
            }
        }
        return models;
    }

    HWND parent_ = nullptr;
};

} // namespace effect_test
