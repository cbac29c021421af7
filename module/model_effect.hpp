// One placement of the effect in the host: its settings (switch, colour,
// model name), the scene it owns, and the frame pass.
//
// A frame pass (rendering thread) and a model load (panel or settings thread)
// keep apart through two flags: the pass raises busy and then looks at
// loaded; the load drops loaded and then waits for busy to fall. Each writes
// its own flag before it reads the other's, so the pass never waits and the
// load never touches a scene a pass is drawing.
#pragma once

#include "module/effect_base.hpp"
#include "module/effect_lock.hpp"
#include "module/model_paths.hpp"
#include "raster/render_target.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct Scene;
namespace orx_module {

class ModelEffect final : public EffectBase {
  public:
    std::atomic<std::int32_t> enabled{1};
    std::atomic<std::uint32_t> color{0x00FF00}; // 0x00RRGGBB
    Scene* scene = nullptr;
    RenderTarget target; // what the frame passes draw into; only they use it
    std::atomic<std::uint8_t> loaded{0};
    std::atomic<std::uint8_t> busy{0};
    char modelName[kModelNameSize] = {};

    // A new instance with an empty scene and a target sized 320 x 200, or null
    // when memory is short.
    static ModelEffect* create();

    void ORX_THISCALL destroy(std::uint32_t flags) override;
    std::int32_t ORX_THISCALL renderFrame(std::uint32_t hostValue1, std::uint32_t hostValue2,
                                          std::uint32_t* framebuffer, std::uint32_t hostValue4,
                                          std::int32_t width, std::int32_t height) override;
    HWND ORX_THISCALL openConfigPanel(HINSTANCE module, HWND parent) override;
    const char* ORX_THISCALL describe() override;
    void ORX_THISCALL loadSettings(const std::uint8_t* data, std::int32_t length) override;
    std::int32_t ORX_THISCALL saveSettings(std::uint8_t* buffer) override;

    // What the configuration panel changes.
    void setColor(std::uint32_t rgb);
    // Takes a name picked in the panel's list and loads that model.
    void chooseModel(const char* name);
    void copyModelName(char (&out)[kModelNameSize]);

  private:
    explicit ModelEffect(Scene* fresh);
    ~ModelEffect();

    void disposeScene();
    // What the Warning box says about the load: empty when there is nothing to say.
    [[nodiscard]] std::string loadModelFile(const char* name, bool nameUsable);
    void keepFramePassesOut();
    bool replaceScene();
    static void warn(const std::string& text);

    // Two loads on one instance (panel thread, settings thread) take turns.
    // Recursive: a host may restore settings from inside a load on the same
    // thread (the reader's console output is the host's).
    RecursiveEffectLock loadLock;
    // Guards modelName between its writers and the readers outside a load.
    EffectLock nameLock;
};

// A scene as a new instance or a replaced model gets it: empty, in the given
// colour; null when memory is short.
Scene* newEmptyScene(std::uint32_t color);

} // namespace orx_module
