/*
 * Runs one effect instance for the host: creates it with an empty scene, draws frames, takes
 * colour changes and tears it down. The effect owns its scene from the constructor until
 * disposeScene(). A new colour goes to the effect's own value and, under loadLock, to the scene's
 * copy, while nameLock guards the model name. Drawing, colour changes and name copies catch
 * exceptions, so none from their work reaches the caller.
 */
#include "host/model_effect.hpp"

#include "host/config_panel.hpp"
#include "host/module_entry.hpp"
#include "raster/viewport.hpp"
#include "scene/scene.hpp"
#include "view/frame_pass.hpp"

#include <cstring>
#include <new>

Scene* newEmptyScene(std::uint32_t color) {
    Scene* scene = nullptr;
    try {
        scene = new Scene;
        scene->color = static_cast<std::int32_t>(color);
        setViewport(*scene, 320, 200);
        return scene;
    } catch (...) {
        // scene is still null when new itself threw, and deleting null does nothing.
        delete scene;
        return nullptr;
    }
}

ModelEffect* ModelEffect::create() {
    Scene* scene = newEmptyScene(0x00FF00);
    if (scene == nullptr) {
        return nullptr;
    }
    auto* effect = new (std::nothrow) ModelEffect(scene);
    if (effect == nullptr) {
        // No effect took the scene over, so it is freed here.
        delete scene;
    }
    return effect;
}

ModelEffect::ModelEffect(Scene* fresh) : scene(fresh) {}

ModelEffect::~ModelEffect() {
    forgetPanelTarget(this);
    disposeScene();
}

void ModelEffect::destroy(std::uint32_t flags) {
    if ((flags & kDestroyFreesMemory) != 0) {
        delete this;
    } else {
        // The object ends, but its memory stays with the caller.
        this->~ModelEffect();
    }
}

void ModelEffect::disposeScene() {
    if (scene == nullptr) {
        return;
    }
    scene->releaseSpanBuffers();
    scene->teardown();
    delete scene;
    // Null makes a second call do nothing and renderFrame return without drawing.
    scene = nullptr;
}

namespace {

// busy is raised for the whole pass and dropped on every way out of it.
class BusyFlag {
  public:
    explicit BusyFlag(std::atomic<std::uint8_t>& flag) : flag_(flag) { flag_.store(1); }
    ~BusyFlag() { flag_.store(0); }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

  private:
    std::atomic<std::uint8_t>& flag_;
};

} // namespace

std::int32_t ModelEffect::renderFrame(std::uint32_t, std::uint32_t, std::uint32_t* framebuffer,
                                      std::uint32_t, std::int32_t width, std::int32_t height) {
    BusyFlag pass(busy);
    if (enabled.load() == 0 || loaded.load() == 0 || scene == nullptr) {
        return 0;
    }
    if (framebuffer == nullptr) {
        return 0; // nowhere to draw
    }
    try {
        renderScene(*scene, framebuffer, width, height);
    } catch (...) {
        // Only memory for a new frame size can run out here; the next pass tries again.
        scene->lastWidth = -1;
    }
    return 0;
}

const char* ModelEffect::describe() {
    return kDescriptionText;
}

void ModelEffect::setColor(std::uint32_t rgb) {
    // Stored first, so the colour is kept even when taking the lock throws.
    color.store(rgb);
    try {
        std::lock_guard<std::recursive_mutex> guard(loadLock);
        if (scene != nullptr) {
            scene->color = static_cast<std::int32_t>(rgb);
        }
    } catch (...) {
    }
}

void ModelEffect::copyModelName(char (&out)[kModelNameSize]) {
    try {
        std::lock_guard<std::mutex> guard(nameLock);
        std::memcpy(out, modelName, sizeof modelName);
    } catch (...) {
        out[0] = '\0';
    }
}
