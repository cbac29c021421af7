/*
 * Serves the host in two steps: the export records the module's folder and hands out createEffect,
 * which the host then calls for the description or for an instance. The folder is shared by all
 * instances and must be set before the first model load, which builds its path from it.
 */
#include "module/module_entry.hpp"

#include "module/model_effect.hpp"
#include "module/model_paths.hpp"

#include <cstring>

namespace orx_module {

char moduleFolder[kModuleFolderSize];

EffectBase* createEffect(char* description) {
    if (description != nullptr) {
        // The size includes the terminator: 15 characters and a zero, 16 bytes.
        std::memcpy(description, kDescriptionText, sizeof kDescriptionText);
        return nullptr;
    }
    return ModelEffect::create();
}

} // namespace orx_module

// One less than the buffer is offered, so the last byte always stays a terminator.
extern "C" int _KWO_ORX_RetrFunc(HINSTANCE module, const char** identifier,
                                 orx_module::CreateEffectFunction* create) {
    GetModuleFileNameA(module, orx_module::moduleFolder, orx_module::kModuleFolderSize - 1);
    orx_module::cutToFolder(orx_module::moduleFolder);
    if (identifier != nullptr) {
        *identifier = orx_module::kIdentifierText;
    }
    if (create != nullptr) {
        *create = orx_module::createEffect;
    }
    return 1;
}
