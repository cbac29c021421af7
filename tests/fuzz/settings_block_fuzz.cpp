// libFuzzer entry: any bytes as a stored settings block, restored into a new
// instance, saved again and drawn. The model folder holds a good model, a
// malformed one and a folder, so names reach every way a load can end.
#include "module/model_effect.hpp"
#include "module/module_entry.hpp"
#include "win32_standin/standin.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct ModelFolder {
    fs::path path = fs::temp_directory_path() / ("orx-settings-fuzz-" + std::to_string(::getpid()));
    ~ModelFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};
ModelFolder& modelFolder() {
    static ModelFolder folder;
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::freopen("/dev/null", "w", stdout);
    kwo_win32::setMessageBoxEcho(false);
    const fs::path& folder = modelFolder().path;
    fs::create_directories(folder / "DIR.ASC");
    std::ofstream(folder / "CUBE.ASC") << "Named object: \"C\"\nTri-mesh, Vertices: 3 Faces: 1\n"
                                          "Vertex list:\nVertex 0: X: -50 Y: 0 Z: 0\n"
                                          "Vertex 1: X: 50 Y: 0 Z: 0\nVertex 2: X: 0 Y: 50 Z: 0\n"
                                          "Face list:\nFace 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\n";
    std::ofstream(folder / "BROKEN.ASC") << "Named object: \"B\"\nTri-mesh, Vertices: 3 Faces:";
    std::string windowsFolder = folder.string() + "/";
    for (char& c : windowsFolder) {
        c = c == '/' ? '\\' : c;
    }
    std::strncpy(orx_module::moduleFolder, windowsFolder.c_str(),
                 orx_module::kModuleFolderSize - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orx_module::EffectBase* effect = orx_module::createEffect(nullptr);
    if (effect == nullptr) {
        return 0;
    }
    const auto length = static_cast<std::int32_t>(size);
    effect->loadSettings(data, length);

    // The block written back holds the words as they were read, then a
    // terminated name, inside the 270 bytes a host provides.
    std::uint8_t saved[270 + 16];
    std::memset(saved, 0xEE, sizeof saved);
    const std::int32_t written = effect->saveSettings(saved);
    if (written < 8 || written > 269 || saved[written] != 0 || saved[270] != 0xEE) {
        std::abort();
    }
    if (size >= 8 && std::memcmp(saved, data, 8) != 0) {
        std::abort();
    }

    std::vector<std::uint32_t> frame(32 * 24 + 2, 0);
    effect->renderFrame(0, 0, frame.data() + 1, 0, 32, 24);
    if (frame.front() != 0 || frame.back() != 0) {
        std::abort();
    }
    effect->destroy(orx_module::kDestroyFreesMemory);
    kwo_win32::takeShownMessageBoxes();
    return 0;
}
