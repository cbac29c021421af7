// A host of our own that loads the module its own way, with dlopen and dlsym
// rather than the stand-in's LoadLibraryA, and hands the export that handle:
// the module still finds its folder. And a module that cannot tell its own
// file reads no model at all, never one of the current folder.
#include "tests/support/effect_driver.hpp"
#include "tests/support/host_ui.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace effect_test;
namespace fs = std::filesystem;

// A fresh folder of the temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder()
        : path_(fs::temp_directory_path() /
                ("orx-foreign-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

  private:
    fs::path path_;
};

// The process's current folder, changed while one of these lives.
class CurrentFolder {
  public:
    explicit CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(saved_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    fs::path saved_;
};

// A copy of the built module: a file of its own is an object of its own for
// the loader, so no earlier load in this process stands in for it.
fs::path copyModule(const fs::path& folder, const std::string& name) {
    fs::copy_file(ORX_MODULE_PATH, folder / name);
    return folder / name;
}

std::string windowsPath(const fs::path& path) {
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string moduleFileName(HMODULE handle) {
    char name[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(handle, name, MAX_PATH);
    EXPECT_EQ(length, std::strlen(name));
    return name;
}

// The module loaded by dlopen and entered through dlsym. The export gets the
// dlopen handle unless the host hands it another one.
class DlopenedModule {
  public:
    explicit DlopenedModule(const std::string& path)
        : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ != nullptr) {
            entry_ = reinterpret_cast<kwo_client::RetrieveFunction>(
                ::dlsym(handle_, kwo_client::kExportName));
        }
    }
    ~DlopenedModule() {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    DlopenedModule(const DlopenedModule&) = delete;
    DlopenedModule& operator=(const DlopenedModule&) = delete;

    HMODULE handle() const { return static_cast<HMODULE>(handle_); }
    // Calls the export; true when it handed over a creation function.
    bool enter() { return enterWith(handle()); }
    bool enterWith(HINSTANCE handed) {
        const char* identifier = nullptr;
        return entry_ != nullptr && entry_(handed, &identifier, &create_) == 1 &&
               create_ != nullptr;
    }
    kwo_client::Effect newEffect() const { return kwo_client::Effect(create_(nullptr)); }

  private:
    void* handle_;
    kwo_client::RetrieveFunction entry_ = nullptr;
    kwo_client::CreateEffect create_ = nullptr;
};

std::vector<std::string> listedModels(const kwo_client::Effect& effect, HMODULE module) {
    HWND parent = createHostWindow();
    HWND panel = effect.openConfigPanel(module, parent);
    EXPECT_NE(panel, nullptr);
    std::vector<std::string> entries = listEntries(panel);
    DestroyWindow(panel);
    DestroyWindow(parent);
    return entries;
}

// The module is reached through a link in a folder of models, from a process
// whose current folder is elsewhere: the folder is the link's.
TEST(ForeignLoader, TheModuleFindsItsFolderThroughTheDlopenHandle) {
    const TempFolder files, models, elsewhere;
    fs::create_symlink(copyModule(files.path(), "module.bin"), models.path() / "3d.orx");
    models.write("CUBE.ASC", sampleModel("cube"));
    const CurrentFolder current(elsewhere.path());

    DlopenedModule loaded((models.path() / "3d.orx").string());
    ASSERT_NE(loaded.handle(), nullptr) << ::dlerror();
    ASSERT_TRUE(loaded.enter());
    EXPECT_EQ(moduleFileName(loaded.handle()), windowsPath(models.path() / "3d.orx"))
        << "absolute, the link's own path, with backslashes";

    kwo_client::Effect effect = loaded.newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "CUBE.ASC"));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(renderPasses(effect, 80, 60, 3),
              referencePasses(sampleModel("cube"), 80, 60, 3, 0x00FF00));
    EXPECT_EQ(listedModels(effect, loaded.handle()), std::vector<std::string>{"CUBE.ASC"});
}

// A relative path is taken from the folder that was current at the load.
TEST(ForeignLoader, ARelativeLoadIsNamedFromTheFolderItWasLoadedFrom) {
    const TempFolder models, elsewhere;
    copyModule(models.path(), "3d.orx");
    models.write("STEPS.ASC", sampleModel("steps"));
    std::unique_ptr<DlopenedModule> loaded;
    {
        const CurrentFolder current(models.path());
        loaded = std::make_unique<DlopenedModule>("./3d.orx");
    }
    ASSERT_NE(loaded->handle(), nullptr) << ::dlerror();
    const CurrentFolder current(elsewhere.path());
    EXPECT_EQ(moduleFileName(loaded->handle()), windowsPath(models.path() / "3d.orx"));

    ASSERT_TRUE(loaded->enter());
    kwo_client::Effect effect = loaded->newEffect();
    restore(effect, settingsBlock(1, 0x00FF00, "STEPS.ASC"));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_GT(drawnPixels(renderPasses(effect, 80, 60, 1)), 0);
}

// Every module handle names its file, the stand-in's own library and the
// program included; a handle that is no module names nothing.
TEST(ForeignLoader, EveryLoadedObjectHasAFileName) {
    void* standIn = ::dlopen("libkwo_win32.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(standIn, nullptr) << "linked into this program";
    EXPECT_EQ(moduleFileName(static_cast<HMODULE>(standIn)),
              windowsPath(fs::path(ORX_MODULE_PATH).parent_path() / "libkwo_win32.so"));
    ::dlclose(standIn);

    void* program = ::dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(moduleFileName(static_cast<HMODULE>(program)),
              windowsPath(fs::read_symlink("/proc/self/exe")));

    int notAModule = 0;
    char name[MAX_PATH];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&notAModule), name, sizeof name), 0u);
    EXPECT_EQ(name[0], '\0');
}

// Windows' rule for a short buffer, the same for a module the stand-in loaded
// and for one it did not: size - 1 characters, terminated, and the result size.
TEST(ForeignLoader, AShortBufferGetsTheNameCutAndTerminated) {
    const TempFolder models;
    DlopenedModule foreign(copyModule(models.path(), "3d.orx").string());
    ASSERT_NE(foreign.handle(), nullptr) << ::dlerror();
    for (HMODULE handle : {foreign.handle(), module().handle()}) {
        const std::string full = moduleFileName(handle);
        ASSERT_FALSE(full.empty());
        const DWORD length = static_cast<DWORD>(full.size());
        struct Case {
            DWORD size;
            DWORD result;
            std::string name;
        } const cases[] = {
            {length + 1, length, full},
            {length, length, full.substr(0, length - 1)},
            {5, 5, full.substr(0, 4)},
            {1, 1, ""},
        };
        for (const Case& c : cases) {
            std::string buffer(length + 8, 'x');
            EXPECT_EQ(GetModuleFileNameA(handle, buffer.data(), c.size), c.result) << c.size;
            EXPECT_EQ(std::string(buffer.c_str()), c.name) << c.size;
            EXPECT_EQ(buffer[c.size], 'x') << "nothing written past the buffer, size " << c.size;
        }
        char untouched = 'x';
        EXPECT_EQ(GetModuleFileNameA(handle, &untouched, 0), 0u);
        EXPECT_EQ(untouched, 'x');
    }
}

// The export is handed a handle that names no module: the module has no
// folder. A model of that name in the current folder is neither read nor
// listed; the load ends as for a missing file.
TEST(ForeignLoader, AModuleWithoutAFolderReadsNoModel) {
    const TempFolder models, current;
    copyModule(models.path(), "3d.orx");
    models.write("CUBE.ASC", sampleModel("cube"));
    current.write("CUBE.ASC", sampleModel("cube"));
    const CurrentFolder inCurrent(current.path());

    DlopenedModule loaded((models.path() / "3d.orx").string());
    ASSERT_NE(loaded.handle(), nullptr) << ::dlerror();
    int notAModule = 0;
    ASSERT_TRUE(loaded.enterWith(reinterpret_cast<HINSTANCE>(&notAModule)));

    kwo_client::Effect effect = loaded.newEffect();
    testing::internal::CaptureStdout();
    restore(effect, settingsBlock(1, 0x00FF00, "CUBE.ASC"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no file was read";
    expectMissingModelWarning();
    EXPECT_EQ(drawnPixels(renderPasses(effect, 80, 60, 2)), 0);
    EXPECT_EQ(savedSettings(effect), settingsBlock(1, 0x00FF00, "CUBE.ASC"));
    EXPECT_TRUE(listedModels(effect, loaded.handle()).empty());

    // Entered again with its own handle, the same module finds its folder.
    ASSERT_TRUE(loaded.enter());
    restore(effect, settingsBlock(1, 0x00FF00, "CUBE.ASC"));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_GT(drawnPixels(renderPasses(effect, 80, 60, 1)), 0);
}

} // namespace
