#include "module/module_entry.hpp"

#include "module/model_effect.hpp"
#include "module/model_paths.hpp"

#include <cstring>

char moduleFolder[kModuleFolderSize];

EffectBase* createEffect(char* description) {
    if (description != nullptr) {
        std::memcpy(description, kDescriptionText, sizeof kDescriptionText);
        return nullptr;
    }
    return ModelEffect::create();
}

// One less than the buffer is offered, so the last byte always stays a terminator.
extern "C" int _KWO_ORX_RetrFunc(HINSTANCE module, const char** identifier,
                                 CreateEffectFunction* create) {
    GetModuleFileNameA(module, moduleFolder, kModuleFolderSize - 1);
    cutToFolder(moduleFolder);
    if (identifier != nullptr) {
        *identifier = kIdentifierText;
    }
    if (create != nullptr) {
        *create = createEffect;
    }
    return 1;
}
