// Loading a model file of the model folder into an instance's scene.
#include "module/model_effect.hpp"
#include "module/model_paths.hpp"
#include "module/module_entry.hpp"
#include "module/text_file.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"

#include <cstring>
#include <memory>
#include <thread>

namespace orx_module {

namespace {
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ModelFile = std::unique_ptr<std::FILE, CloseFile>;

constexpr int kModelPathSize = 512;
constexpr char kMissingModelText[] =
    "This effect is using a 3D model you don't have. No object will be loaded";
} // namespace

void ModelEffect::chooseModel(const char* name) {
    std::string warning;
    try {
        std::lock_guard<RecursiveEffectLock> load(loadLock);
        {
            std::lock_guard<EffectLock> guard(nameLock);
            std::strncpy(modelName, name, kModelNameSize - 1);
            modelName[kModelNameSize - 1] = '\0';
        }
        if (modelName[0] != '\0') {
            warning = loadModelFile(modelName, isPlainFileName(modelName));
        }
    } catch (...) {
    }
    warn(warning);
}

void ModelEffect::keepFramePassesOut() {
    loaded.store(0);
    while (busy.load() != 0) {
        std::this_thread::yield();
    }
}

// The new scene is made before the old one goes, so that the instance keeps
// a scene even when memory runs short.
bool ModelEffect::replaceScene() {
    Scene* fresh = newEmptyScene(color.load());
    if (fresh == nullptr) {
        return false;
    }
    disposeScene();
    scene = fresh;
    return true;
}

void ModelEffect::warn(const std::string& text) {
    if (!text.empty()) {
        MessageBoxA(nullptr, text.c_str(), "Warning", MB_OK);
    }
}

// A name that is not a plain file name, a path that does not fit, or a module
// without a model folder is treated as a file that is not there. Gives the
// box's text for a file that is not there or that the reader stops in: the
// caller shows it once it has released the load lock, so that a box left
// open keeps no other load or the panel waiting.
std::string ModelEffect::loadModelFile(const char* name, bool nameUsable) {
    try {
        std::lock_guard<RecursiveEffectLock> guard(loadLock);
        keepFramePassesOut();
        ShadeMode mode = scene->requestedMode;
        if (scene->meshCount > 0 && !replaceScene()) {
            return {};
        }
        char path[kModelPathSize];
        ModelFile file;
        if (nameUsable && joinModelPath(path, sizeof path, moduleFolder, name)) {
            file.reset(openTextFile(path));
        }
        if (file == nullptr) {
            return kMissingModelText;
        }
        const char* failure = readScene(*scene, file.get(), mode);
        file.reset();
        if (failure != nullptr) {
            // The reader has printed why, for a console; the box says it to a
            // windowed host. The half-read model goes, as if there were none.
            replaceScene();
            return failureText(failure);
        }
        scene->activeCamera = scene->cameraCount > 0 ? scene->cameras[0] : nullptr;
        target.lastWidth = -1;
        target.lastHeight = -1;
        loaded.store(1);
    } catch (...) {
        // Out of memory while reading: the instance stays without a model.
        loaded.store(0);
    }
    return {};
}

} // namespace orx_module
