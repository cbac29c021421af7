// The host's interface to an effect instance: six operations that the host
// calls by their place in the table, as 32-bit thiscall functions on Windows.
//
// The first slot is a deleting destructor taking flags (bit 0: free the
// memory). A C++ virtual destructor would not do: GCC gives it two slots and
// would move every later operation, so the slot is an ordinary virtual
// function and the destructor is not virtual.
#pragma once

#include "module/win32.hpp"

#include <cstdint>
#include <type_traits>

namespace orx_module {

class EffectBase {
  public:
    virtual void ORX_THISCALL destroy(std::uint32_t flags) = 0;
    virtual std::int32_t ORX_THISCALL renderFrame(std::uint32_t hostValue1,
                                                  std::uint32_t hostValue2,
                                                  std::uint32_t* framebuffer,
                                                  std::uint32_t hostValue4, std::int32_t width,
                                                  std::int32_t height) = 0;
    virtual HWND ORX_THISCALL openConfigPanel(HINSTANCE module, HWND parent);
    virtual const char* ORX_THISCALL describe() = 0;
    virtual void ORX_THISCALL loadSettings(const std::uint8_t* data, std::int32_t length);
    virtual std::int32_t ORX_THISCALL saveSettings(std::uint8_t* buffer);

  protected:
    EffectBase() = default;
    ~EffectBase() = default;
};

// The table is the only thing in an instance the host sees through this type.
static_assert(std::is_polymorphic_v<EffectBase>);
static_assert(!std::has_virtual_destructor_v<EffectBase>,
              "a virtual destructor would take two slots of the table");
static_assert(sizeof(EffectBase) == sizeof(void*), "one table pointer and nothing else");

// Bit 0 of the flags passed to destroy.
inline constexpr std::uint32_t kDestroyFreesMemory = 1;

} // namespace orx_module
