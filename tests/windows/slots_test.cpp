// The table's slots as a host built with another compiler calls them: by
// index, as thiscall from machine code, and slot 0 giving the memory back.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"
#include "tests/windows/thiscall_probe.hpp"

#include <vector>

namespace {

using namespace effect_test;
using win_test::ProbedCall;
using win_test::probeSlot;

// The slots called from machine code as another compiler emits it: the
// instance in ECX, the arguments on a 4-byte aligned stack, and each slot
// taking its own arguments off the stack.
TEST(Slots, WorkAsThiscallAndTakeTheirArgumentsOffTheStack) {
    writeModel("SLOTS.ASC", sampleModel("cube"));
    void* instance = module().create()(nullptr);
    ASSERT_NE(instance, nullptr);
    const auto word = [](const void* p) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    };

    const ProbedCall described = probeSlot(instance, kwo_client::kDescribe, nullptr, 0);
    EXPECT_EQ(described.leftBytes, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(described.result)),
                 "Render ORX / 3D");

    shownBoxes();
    const Block block = settingsBlock(1, 0x00C08040, "SLOTS.ASC");
    const std::uint32_t loadArgs[] = {word(block.data()), static_cast<std::uint32_t>(block.size())};
    EXPECT_EQ(probeSlot(instance, kwo_client::kLoadSettings, loadArgs, 2).leftBytes, 0);
    EXPECT_TRUE(shownBoxes().empty());

    Block saved(300, 0xAB);
    const std::uint32_t saveArgs[] = {word(saved.data())};
    const ProbedCall save = probeSlot(instance, kwo_client::kSaveSettings, saveArgs, 1);
    EXPECT_EQ(save.leftBytes, 0);
    ASSERT_EQ(save.result, block.size());
    saved.resize(save.result);
    EXPECT_EQ(saved, block);

    Frame frame(80 * 60, 0);
    const std::uint32_t renderArgs[] = {7, 8, word(frame.data()), 9, 80, 60};
    const ProbedCall render = probeSlot(instance, kwo_client::kRenderFrame, renderArgs, 6);
    EXPECT_EQ(render.leftBytes, 0);
    EXPECT_EQ(render.result, 0u);
    EXPECT_EQ(frame, referencePasses(sampleModel("cube"), 80, 60, 1, 0x00C08040));

    HWND parent = createHostWindow();
    ASSERT_NE(parent, nullptr);
    const std::uint32_t panelArgs[] = {word(module().handle()), word(parent)};
    const ProbedCall panel = probeSlot(instance, kwo_client::kOpenConfigPanel, panelArgs, 2);
    EXPECT_EQ(panel.leftBytes, 0);
    HWND opened = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(panel.result));
    ASSERT_TRUE(IsWindow(opened));
    EXPECT_EQ(GetParent(opened), parent);
    DestroyWindow(opened);
    DestroyWindow(parent);

    const std::uint32_t destroyArgs[] = {1}; // free the memory too
    EXPECT_EQ(probeSlot(instance, kwo_client::kDestroy, destroyArgs, 1).leftBytes, 0);
}

// Bytes of every heap block in use in the process, the C runtime's heap
// among them: the module allocates through the system's msvcrt.dll.
std::size_t heapBytesInUse() {
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    std::size_t total = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        HeapLock(heaps[i]);
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                total += entry.cbData;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

TEST(Slots, DestroyingThroughSlotZeroGivesTheMemoryBack) {
    constexpr int kInstances = 100;
    module().newEffect(); // whatever the first instance sets up once
    std::vector<void*> instances;
    instances.reserve(kInstances);
    const std::size_t before = heapBytesInUse();
    for (int i = 0; i < kInstances; ++i) {
        instances.push_back(module().create()(nullptr));
        ASSERT_NE(instances.back(), nullptr);
    }
    // An instance holds its model name (262 bytes) at least.
    const std::size_t grown = heapBytesInUse() - before;
    EXPECT_GE(grown, kInstances * 262u) << "the heap walk sees the instances";
    for (void* instance : instances) {
        kwo_client::callSlot<void>(instance, kwo_client::kDestroy, std::uint32_t{1});
    }
    const std::size_t after = heapBytesInUse();
    EXPECT_LT(after > before ? after - before : 0, kInstances * 64u)
        << before << " bytes before, " << grown << " more with the instances, " << after
        << " after";
}

} // namespace
