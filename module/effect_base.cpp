/*
 * Gives three operations default bodies: no panel opens, settings are ignored, zero bytes are
 * saved.
 */
#include "module/effect_base.hpp"

namespace orx_module {

HWND EffectBase::openConfigPanel(HINSTANCE, HWND) {
    return nullptr;
}

void EffectBase::loadSettings(const std::uint8_t*, std::int32_t) {}

std::int32_t EffectBase::saveSettings(std::uint8_t*) {
    return 0;
}

} // namespace orx_module
