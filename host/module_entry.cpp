/*
 * Gives the host its way in: the entry function notes the module's folder in moduleFolder and
 * hands out createEffect, which describes the effect or makes one.
 */
#include "host/module_entry.hpp"

#include "host/model_effect.hpp"

#include <cstring>

char moduleFolder[kModuleFolderSize];

void cutToFolder(char* path) {
    std::size_t at = std::strlen(path);
    if (at == 0) {
        return;
    }
    // For C:\fx\a.dll the characters are blanked from the end back to the last backslash, which
    // stays: C:\fx\.
    for (--at; path[at] != '\\' && at > 0; --at) {
        path[at] = '\0';
    }
}

EffectBase* createEffect(char* description) {
    // A buffer asks for the text alone, so null here is no failure.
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
