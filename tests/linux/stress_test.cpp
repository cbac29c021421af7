// One instance under all three of the host's threads at once for a bounded
// time: frame passes on one, the panel choosing models (good, malformed and
// vanished files) on another, settings blocks restored on a third. Every
// pass draws a whole frame of one model or nothing. ORX_STRESS_SECONDS sets
// the time (2 s unless set). On the stand-in only: the panel is worked from a
// thread that did not make it, which Windows answers only when the panel's own
// thread takes its messages.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"
#include "win32_standin/standin.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using namespace effect_test;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kPoses = 3000;

double stressSeconds() {
    const char* text = std::getenv("ORX_STRESS_SECONDS");
    return text != nullptr ? std::atof(text) : 2.0;
}

TEST(Stress, PassesLoadsAndRestoresTogether) {
    writeModel("S-CUBE.ASC", sampleModel("cube"));
    writeModel("S-STEPS.ASC", sampleModel("steps"));
    writeModel("S-BROKEN.ASC", malformedModel());
    writeModel("S-GHOST.ASC", sampleModel("cube"));
    std::set<Frame> whole;
    for (const char* model : {"cube", "steps"}) {
        for (Frame& frame :
             referenceSequence(sampleModel(model), kWidth, kHeight, kPoses, 0x00FF00)) {
            whole.insert(std::move(frame));
        }
    }

    kwo_client::Effect effect = module().newEffect();
    HWND parent = kwo_win32::createHostWindow();
    HWND panel = effect.openConfigPanel(module().handle(), parent);
    ASSERT_NE(panel, nullptr);
    // Listed, then gone: choosing it finds no file.
    std::filesystem::remove(moduleFolder() / "S-GHOST.ASC");
    const std::vector<std::string> entries = listEntries(panel);
    std::vector<int> choices;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (entries[i].rfind("S-", 0) == 0) {
            choices.push_back(i);
        }
    }
    ASSERT_EQ(choices.size(), 4u);

    testing::internal::CaptureStdout(); // the malformed file's messages
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    std::atomic<bool> running{true};
    std::atomic<long> panelLoads{0}, restores{0};
    std::thread panelThread([&] {
        for (std::size_t i = 0; running; ++i) {
            kwo_win32::chooseListEntry(panel, kModelList, choices[i % choices.size()]);
            ++panelLoads;
        }
    });
    std::thread settingsThread([&] {
        const char* names[] = {"S-STEPS.ASC",  "S-CUBE.ASC",     "S-BROKEN.ASC",
                               "S-ABSENT.ASC", "..\\S-CUBE.ASC", ""};
        for (std::size_t i = 0; running; ++i) {
            restore(effect, settingsBlock(1, 0x00FF00, names[i % 6]));
            ++restores;
        }
    });
    long passes = 0, drawn = 0, torn = 0;
    while (std::chrono::steady_clock::now() < until) {
        const Frame frame = renderPasses(effect, kWidth, kHeight, 1);
        ++passes;
        if (drawnPixels(frame) > 0) {
            ++drawn;
            torn += whole.count(frame) == 0 ? 1 : 0;
        }
    }
    running = false;
    panelThread.join();
    settingsThread.join();
    testing::internal::GetCapturedStdout();
    shownBoxes();
    DestroyWindow(panel);
    DestroyWindow(parent);

    std::printf("%ld passes (%ld drawn), %ld panel loads, %ld settings restores\n", passes, drawn,
                panelLoads.load(), restores.load());
    EXPECT_EQ(torn, 0);
    EXPECT_GT(passes, 0);
    EXPECT_GT(panelLoads + restores, 0);
}

} // namespace
