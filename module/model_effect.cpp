#include "module/model_effect.hpp"

#include "module/config_panel.hpp"
#include "module/module_entry.hpp"
#include "raster/render_target.hpp"
#include "scene/scene.hpp"
#include "view/frame_pass.hpp"

#include <cstring>
#include <new>

namespace orx_module {

Scene* newEmptyScene(std::uint32_t color) {
    Scene* scene = nullptr;
    try {
        scene = new Scene;
        scene->color = static_cast<std::int32_t>(color);
        return scene;
    } catch (...) {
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
        delete scene;
        return nullptr;
    }
    try {
        setViewport(effect->target, 320, 200);
    } catch (...) {
        delete effect;
        return nullptr;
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
        this->~ModelEffect();
    }
}

void ModelEffect::disposeScene() {
    if (scene == nullptr) {
        return;
    }
    scene->teardown();
    delete scene;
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
    // The panel sets only the instance's colour, so that it never waits for a
    // load; the scene takes it here, where no load can touch the scene.
    scene->color.store(static_cast<std::int32_t>(color.load()));
    if (framebuffer == nullptr) {
        turnScene(*scene); // nowhere to draw, but the model turns all the same
        return 0;
    }
    try {
        renderScene(*scene, target, framebuffer, width, height);
    } catch (...) {
        // Only memory for a new frame size can run out here; the next pass tries again.
        target.lastWidth = -1;
    }
    return 0;
}

const char* ModelEffect::describe() {
    return kDescriptionText;
}

// A load on another thread may hold the load lock while it reads a large
// model; the colour waits for none of that: the next frame pass hands it to
// whatever scene is there.
void ModelEffect::setColor(std::uint32_t rgb) {
    color.store(rgb);
}

void ModelEffect::copyModelName(char (&out)[kModelNameSize]) {
    try {
        std::lock_guard<EffectLock> guard(nameLock);
        std::memcpy(out, modelName, sizeof modelName);
    } catch (...) {
        out[0] = '\0';
    }
}

} // namespace orx_module
