// Settings blocks on disk: the bytes an instance's saveSettings gives, kept in
// a file as they are, and read back for loadSettings. The bytes are the
// effect's own (module/settings_codec.hpp).
#pragma once

#include "module/model_paths.hpp"
#include "module/settings_codec.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kwo_client {

using Bytes = std::vector<std::uint8_t>;

// saveSettings writes the name with its terminator: it needs this much room.
inline constexpr std::size_t kSaveBufferSize =
    orx_module::kSettingsFieldsSize + orx_module::kModelNameSize;
// Longer files are not settings blocks.
inline constexpr std::uintmax_t kLargestSettingsFile = 65536;

struct Settings {
    std::int32_t enabled = 1;
    std::uint32_t color = 0x00FF00;
    std::string modelName;
};

Bytes encodeSettings(const Settings& settings);
// Read as the effect reads a block: a word only when all its bytes are there
// (the defaults stand in otherwise), the name up to a NUL or the end.
Settings decodeSettings(const Bytes& block);

// Both throw std::runtime_error with a message naming the file.
Bytes readBytes(const std::filesystem::path& file, std::uintmax_t largest);
void writeBytes(const std::filesystem::path& file, const Bytes& bytes);

} // namespace kwo_client
