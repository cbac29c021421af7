/*
 * Converts Settings to and from the module's block layout and moves blocks between memory and
 * disk. The layout is left to the module's codec, and the file functions treat the bytes as
 * opaque, so loading chains readBytes into decodeSettings and saving chains encodeSettings into
 * writeBytes.
 */
#include "settings_file.hpp"

#include "files/path_text.hpp"
#include "files/replacing_file.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace kwo_client {

Bytes encodeSettings(const Settings& settings) {
    // Room for the fixed fields, the name and one terminator; the resize then cuts this to the
    // length the codec returns.
    Bytes out(orx_module::kSettingsFieldsSize + settings.modelName.size() + 1);
    out.resize(static_cast<std::size_t>(orx_module::writeSettingsBlock(
        out.data(), settings.enabled, settings.color, settings.modelName)));
    return out;
}

Settings decodeSettings(const Bytes& block) {
    constexpr std::int32_t kLongest = std::numeric_limits<std::int32_t>::max();
    // Clamped before the cast, so a huge block cannot become a negative length.
    const auto length =
        static_cast<std::int32_t>(std::min(block.size(), static_cast<std::size_t>(kLongest)));
    const orx_module::SettingsFields fields =
        orx_module::readSettingsBlock(block.data(), length, kLongest);
    Settings settings;
    // A field missing from a short block keeps the default of a fresh Settings, such as 0x00FF00
    // for the color.
    settings.enabled = fields.enabled.value_or(settings.enabled);
    settings.color = fields.color.value_or(settings.color);
    settings.modelName = fields.name;
    return settings;
}

Bytes readBytes(const std::filesystem::path& file, std::uintmax_t largest) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        throw std::runtime_error("cannot read " + kwo_files::utf8Of(file) + ": " + error.message());
    }
    // Checked before reading, so an oversized file is never loaded.
    if (size > largest) {
        throw std::runtime_error(kwo_files::utf8Of(file) + " is too large (" +
                                 std::to_string(size) + " bytes, at most " +
                                 std::to_string(largest) + ")");
    }
    std::ifstream in(file, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open yields empty bytes, just like an empty file; is_open tells them apart.
    if (in.bad() || !in.is_open()) {
        throw std::runtime_error("cannot read " + kwo_files::utf8Of(file));
    }
    return bytes;
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
    kwo_files::replaceFileWith(file, bytes.data(), bytes.size());
}

} // namespace kwo_client
