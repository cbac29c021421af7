// Frame passes on the rendering thread against model loads on other threads:
// a pass during a load draws nothing, every other pass draws a whole frame of
// one model, and two loads on one instance never mix.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace effect_test;

constexpr int kWidth = 80;
constexpr int kHeight = 60;

TEST(LoadExclusion, PassesDuringALoadDrawNothing) {
    writeModel("BEFORE.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "BEFORE.ASC"));
    ASSERT_GT(drawnPixels(renderPasses(effect, kWidth, kHeight, 1)), 0);
    ASSERT_TRUE(shownBoxes().empty());

    // The message box of a missing file is shown in the middle of the load.
    int drawnDuringLoad = -1;
    whileBoxOpen([&] { drawnDuringLoad = drawnPixels(renderPasses(effect, kWidth, kHeight, 1)); });
    restore(effect, settingsBlock(1, 0x00FF00, "GONE.ASC"));
    whileBoxOpen(nullptr);
    expectMissingModelWarning();
    EXPECT_EQ(drawnDuringLoad, 0);
}

// A host restoring settings on one thread (the model is missing, so a box
// comes up and stays until the user closes it) while the user works the panel
// on another: the check box, the colour and a model pick take effect at once.
TEST(LoadExclusion, ThePanelDoesNotWaitForALoadsMessageBox) {
    writeModel("PANEL.ASC", sampleModel("cube"));
    kwo_client::Effect effect = module().newEffect();
    HWND parent = createHostWindow();
    HWND panel = effect.openConfigPanel(module().handle(), parent);
    ASSERT_NE(panel, nullptr);
    shownBoxes();

    std::mutex lock;
    std::condition_variable changed;
    bool boxOpen = false;
    bool panelDone = false;
    // Closed once the panel is done, or after a while if the panel hangs.
    whileBoxOpen([&] {
        std::unique_lock<std::mutex> guard(lock);
        boxOpen = true;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(5), [&] { return panelDone; });
        boxOpen = false;
    });
    ColourDialogs dialogs(systemColour(0xFF8000), true);
    std::thread settings([&] { restore(effect, settingsBlock(1, 0x00FF00, "GONE.ASC")); });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return boxOpen; });
    }
    click(panel, kSwatch);
    click(panel, kCheckBox);
    const bool listed = choose(panel, "PANEL.ASC");
    const Block whileOpen = savedSettings(effect);
    bool openThroughout = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        openThroughout = boxOpen;
        panelDone = true;
        changed.notify_all();
    }
    settings.join();
    whileBoxOpen(nullptr);
    EXPECT_EQ(dialogs.finish().size(), 1u);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(openThroughout) << "the panel waited for the other thread's box";
    EXPECT_EQ(whileOpen, settingsBlock(0, 0x00FF8000, "PANEL.ASC"));
    EXPECT_EQ(shownBoxes().size(), 1u);

    // The model chosen during the box is drawn in the colour picked then.
    click(panel, kCheckBox);
    EXPECT_EQ(renderPasses(effect, kWidth, kHeight, 1),
              referencePasses(sampleModel("cube"), kWidth, kHeight, 1, 0x00FF8000));
    DestroyWindow(panel);
    DestroyWindow(parent);
}

// Frames of `text` after 1, 2, ... passes from its own pose.
std::set<Frame> framesOf(const std::string& text, int passes) {
    const std::vector<Frame> sequence = referenceSequence(text, kWidth, kHeight, passes, 0x00FF00);
    return std::set<Frame>(sequence.begin(), sequence.end());
}

constexpr int kPreparedPoses = 1000;

TEST(LoadExclusion, EveryPassDrawsAWholeFrameOrNothing) {
    constexpr int kPasses = 150;
    writeModel("RACE.ASC", sampleModel("cube"));
    const std::set<Frame> expected = framesOf(sampleModel("cube"), kPreparedPoses);
    kwo_client::Effect effect = module().newEffect();

    std::atomic<bool> loading{true};
    std::thread loads([&] {
        for (int i = 0; i < 40; ++i) {
            restore(effect, settingsBlock(1, 0x00FF00, "RACE.ASC"));
            std::this_thread::yield();
        }
        loading = false;
    });
    int drawn = 0, empty = 0, torn = 0;
    for (int pass = 0; pass < kPasses || loading; ++pass) {
        const Frame frame = renderPasses(effect, kWidth, kHeight, 1);
        if (drawnPixels(frame) == 0) {
            ++empty;
        } else if (expected.count(frame) != 0) {
            ++drawn;
        } else {
            ++torn;
        }
    }
    loads.join();
    EXPECT_EQ(torn, 0) << drawn << " whole frames, " << empty << " empty";
    // Which passes above met a load is the scheduler's to say (on a loaded
    // machine every one of them may have); once the loads are over, the next
    // pass draws a whole frame of the model.
    const Frame after = renderPasses(effect, kWidth, kHeight, 1);
    EXPECT_GT(drawnPixels(after), 0);
    EXPECT_EQ(expected.count(after), 1u);
    EXPECT_TRUE(shownBoxes().empty());
}

TEST(LoadExclusion, TwoLoadingThreadsLeaveOneConsistentModel) {
    constexpr int kLoadsAgainstPasses = 20;
    constexpr int kLoadsAfterPasses = 5;
    writeModel("ONE.ASC", sampleModel("cube"));
    writeModel("TWO.ASC", sampleModel("steps"));
    kwo_client::Effect effect = module().newEffect();
    std::atomic<bool> go{false};
    std::atomic<int> loadsDone{0};
    std::atomic<bool> passesOver{false};
    // Each thread loads against running passes, then, once the passes are
    // over, a few times more: the frame after that is the first turn of the
    // model last loaded.
    auto loader = [&](const char* name) {
        while (!go) {
            std::this_thread::yield();
        }
        for (int i = 0; i < kLoadsAgainstPasses; ++i) {
            restore(effect, settingsBlock(1, 0x00FF00, name));
            ++loadsDone;
        }
        while (!passesOver) {
            std::this_thread::yield();
        }
        for (int i = 0; i < kLoadsAfterPasses; ++i) {
            restore(effect, settingsBlock(1, 0x00FF00, name));
        }
    };
    std::thread one(loader, "ONE.ASC");
    std::thread two(loader, "TWO.ASC");
    std::thread frames([&] {
        while (loadsDone < 2 * kLoadsAgainstPasses) {
            renderPasses(effect, kWidth, kHeight, 1);
        }
        passesOver = true;
    });
    go = true;
    frames.join();
    one.join();
    two.join();
    const Block saved = savedSettings(effect);
    const std::string name(saved.begin() + 8, saved.end());
    ASSERT_TRUE(name == "ONE.ASC" || name == "TWO.ASC") << name;
    EXPECT_EQ(renderPasses(effect, kWidth, kHeight, 1),
              referencePasses(sampleModel(name == "ONE.ASC" ? "cube" : "steps"), kWidth, kHeight, 1,
                              0x00FF00));
    EXPECT_TRUE(shownBoxes().empty());
}

} // namespace
