// The module as a Windows host meets it: a file loaded with LoadLibraryA, its
// export found by name, the folder it records for its models, and instances
// driven through the six slots of their table by index, as thiscall.
#include "tests/windows/modal_answer.hpp"
#include "tests/windows/staged_module.hpp"
#include "tests/windows/thiscall_probe.hpp"

#include <cstring>
#include <set>

namespace {

using namespace win_test;

bool isWarningBox(HWND window) {
    return isDialog(window) && windowText(window) == "Warning";
}

// Any warning a test does not expect is answered, so it shows as a failure.
class NoWarning {
  public:
    NoWarning() : answer_(isWarningBox, [](HWND box) { clickButton(box, IDOK); }) {}
    bool shown() { return answer_.finish(); }

  private:
    ModalAnswer answer_;
};

TEST(ModuleEntry, TheExportIsFoundByNameAndHandsOverIdentifierAndFactory) {
    const kwo::Module& staged = module();
    ASSERT_NE(staged.handle(), nullptr) << "LoadLibraryA failed: " << GetLastError();
    ASSERT_TRUE(staged.ok());
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(staged.handle(), "_KWO_ORX_RetrFunc")),
              reinterpret_cast<void*>(staged.entry()));
    EXPECT_EQ(staged.entryResult(), 1);
    EXPECT_STREQ(staged.identifier(), "Zorbix 3DORX v1");

    // Every call hands over the same; either pointer may be left out.
    const char* identifier = nullptr;
    kwo::CreateEffect create = nullptr;
    EXPECT_EQ(staged.entry()(staged.handle(), &identifier, &create), 1);
    EXPECT_EQ(identifier, staged.identifier());
    EXPECT_EQ(create, staged.create());
    EXPECT_EQ(staged.entry()(staged.handle(), nullptr, nullptr), 1);
}

TEST(ModuleEntry, TheDescriptionGoesIntoTheBufferAndMakesNoInstance) {
    char buffer[32];
    std::memset(buffer, 0x7F, sizeof buffer);
    EXPECT_EQ(module().create()(buffer), nullptr);
    EXPECT_EQ(std::memcmp(buffer, "Render ORX / 3D", 16), 0) << "15 characters and the terminator";
    EXPECT_EQ(buffer[16], 0x7F) << "nothing written past the terminator";
    EXPECT_EQ(module().description(), "Render ORX / 3D");
}

TEST(ModuleEntry, TheModelFolderIsTheOneTheModuleWasLoadedFrom) {
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(module().handle(), path, sizeof path), 0u);
    EXPECT_EQ(std::filesystem::path(path), moduleFolder() / "3d.orx");

    // A model only the staging folder has loads without a warning; the
    // build's own module folder does not have it.
    writeModel("ONLYHERE.ASC", sampleModel("steps"));
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(ORX_MODULE_PATH).parent_path() /
                                         "ONLYHERE.ASC"));
    kwo::Effect effect = module().newEffect();
    NoWarning guard;
    restore(effect, settingsBlock(1, 0x00FF00, "ONLYHERE.ASC"));
    EXPECT_FALSE(guard.shown());
    EXPECT_EQ(renderPasses(effect, 80, 60, 1),
              referencePasses(sampleModel("steps"), 80, 60, 1, 0x00FF00));
}

TEST(ModuleEntry, EveryCreationGivesANewInstanceThatDescribesItself) {
    std::set<void*> seen;
    std::vector<kwo::Effect> effects;
    for (int i = 0; i < 4; ++i) {
        effects.push_back(module().newEffect());
        ASSERT_NE(effects.back().instance(), nullptr);
        seen.insert(effects.back().instance());
        EXPECT_STREQ(effects.back().describe(), "Render ORX / 3D");
    }
    EXPECT_EQ(seen.size(), 4u);
}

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

    const ProbedCall described = probeSlot(instance, kwo::kDescribe, nullptr, 0);
    EXPECT_EQ(described.leftBytes, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(described.result)),
                 "Render ORX / 3D");

    NoWarning guard;
    const Block block = settingsBlock(1, 0x00C08040, "SLOTS.ASC");
    const std::uint32_t loadArgs[] = {word(block.data()), static_cast<std::uint32_t>(block.size())};
    EXPECT_EQ(probeSlot(instance, kwo::kLoadSettings, loadArgs, 2).leftBytes, 0);
    EXPECT_FALSE(guard.shown());

    Block saved(300, 0xAB);
    const std::uint32_t saveArgs[] = {word(saved.data())};
    const ProbedCall save = probeSlot(instance, kwo::kSaveSettings, saveArgs, 1);
    EXPECT_EQ(save.leftBytes, 0);
    ASSERT_EQ(save.result, block.size());
    saved.resize(save.result);
    EXPECT_EQ(saved, block);

    Frame frame(80 * 60, 0);
    const std::uint32_t renderArgs[] = {7, 8, word(frame.data()), 9, 80, 60};
    const ProbedCall render = probeSlot(instance, kwo::kRenderFrame, renderArgs, 6);
    EXPECT_EQ(render.leftBytes, 0);
    EXPECT_EQ(render.result, 0u);
    EXPECT_EQ(frame, referencePasses(sampleModel("cube"), 80, 60, 1, 0x00C08040));

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OrxSlotProbeHost";
    RegisterClassA(&windowClass);
    HWND parent = CreateWindowExA(0, windowClass.lpszClassName, "host", WS_OVERLAPPEDWINDOW, 0, 0,
                                  400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    const std::uint32_t panelArgs[] = {word(module().handle()), word(parent)};
    const ProbedCall panel = probeSlot(instance, kwo::kOpenConfigPanel, panelArgs, 2);
    EXPECT_EQ(panel.leftBytes, 0);
    HWND opened = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(panel.result));
    ASSERT_TRUE(IsWindow(opened));
    EXPECT_EQ(GetParent(opened), parent);
    DestroyWindow(opened);
    DestroyWindow(parent);

    const std::uint32_t destroyArgs[] = {1}; // free the memory too
    EXPECT_EQ(probeSlot(instance, kwo::kDestroy, destroyArgs, 1).leftBytes, 0);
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
        kwo::callSlot<void>(instance, kwo::kDestroy, std::uint32_t{1});
    }
    const std::size_t after = heapBytesInUse();
    EXPECT_LT(after > before ? after - before : 0, kInstances * 64u)
        << before << " bytes before, " << grown << " more with the instances, " << after
        << " after";
}

} // namespace
