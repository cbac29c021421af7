// The settings block's bytes, for the effect that saves and restores it and
// for the tools that keep it in files: enabled and colour (0x00RRGGBB) as
// little-endian 32-bit words, then the model's file name without a
// terminator. No platform services: host programs link this on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orx_module {

inline constexpr std::int32_t kSettingsWordSize = 4;
// Enabled and colour; the name starts behind them.
inline constexpr std::int32_t kSettingsFieldsSize = 2 * kSettingsWordSize;

// Writes a whole block and, behind it, the name's terminator, which the
// returned length does not count: out needs kSettingsFieldsSize + name's
// length + 1 bytes.
std::int32_t writeSettingsBlock(std::uint8_t* out, std::int32_t enabled, std::uint32_t color,
                                std::string_view name);

// A block as it is read: each word only when all four of its bytes are
// inside the block, the name from behind the last word read up to a NUL or
// the block's end. A length of 0 or below (or no data) holds nothing.
struct SettingsFields {
    std::optional<std::int32_t> enabled;
    std::optional<std::uint32_t> color;
    std::string_view name; // at most longestName bytes of it
    bool nameCut = false;  // the name goes on past longestName
};
SettingsFields readSettingsBlock(const std::uint8_t* data, std::int32_t length,
                                 std::int32_t longestName);

} // namespace orx_module
