#include "module/effect_base.hpp"

HWND EffectBase::openConfigPanel(HINSTANCE, HWND) {
    return nullptr;
}

void EffectBase::loadSettings(const std::uint8_t*, std::int32_t) {}

std::int32_t EffectBase::saveSettings(std::uint8_t*) {
    return 0;
}
