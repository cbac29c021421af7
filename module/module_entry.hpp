// The module's one export and the effect factory it hands to the host.
#pragma once

#include "module/effect_base.hpp"

namespace orx_module {

// The folder the module file lies in, ending in its separator: model files
// are opened and listed there. Written once, by the export.
inline constexpr int kModuleFolderSize = 260;
extern char moduleFolder[kModuleFolderSize];

inline constexpr char kIdentifierText[] = "Zorbix 3DORX v1";
inline constexpr char kDescriptionText[] = "Render ORX / 3D";

using CreateEffectFunction = EffectBase* (*)(char* description);

// With a buffer (16 bytes at least): copies the description into it and makes
// nothing. Without one: a new instance, or null when memory is short.
EffectBase* createEffect(char* description);

} // namespace orx_module

extern "C" ORX_EXPORT int _KWO_ORX_RetrFunc(HINSTANCE module, const char** identifier,
                                            orx_module::CreateEffectFunction* create);
