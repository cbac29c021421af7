// The instance's side of the settings block the host stores (layout in
// settings_codec.hpp).
#include "module/model_effect.hpp"
#include "module/model_paths.hpp"
#include "module/settings_codec.hpp"
#include "scene/scene.hpp"

#include <cstring>

namespace orx_module {

namespace {
constexpr std::int32_t kNameCapacity = kModelNameSize - 1;
} // namespace

std::int32_t ModelEffect::saveSettings(std::uint8_t* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    try {
        std::lock_guard<EffectLock> guard(nameLock);
        return writeSettingsBlock(buffer, enabled.load(), color.load(), modelName);
    } catch (...) {
        return 0;
    }
}

// A name longer than modelName holds is kept cut short and not loaded: no
// file in the folder has it.
void ModelEffect::loadSettings(const std::uint8_t* data, std::int32_t length) {
    std::string warning;
    try {
        std::lock_guard<RecursiveEffectLock> load(loadLock);
        const SettingsFields fields = readSettingsBlock(data, length, kNameCapacity);
        if (fields.enabled) {
            enabled.store(*fields.enabled);
        }
        if (fields.color) {
            color.store(*fields.color);
        }
        scene->color = static_cast<std::int32_t>(color.load());
        {
            std::lock_guard<EffectLock> guard(nameLock);
            if (!fields.name.empty()) {
                std::memcpy(modelName, fields.name.data(), fields.name.size());
            }
            modelName[fields.name.size()] = '\0';
        }
        if (modelName[0] != '\0') {
            warning = loadModelFile(modelName, !fields.nameCut && isPlainFileName(modelName));
        }
    } catch (...) {
    }
    warn(warning);
}

} // namespace orx_module
