/*
 * Turns settings into the stored block and back, byte by byte, so neither the machine's byte order
 * nor the buffer's alignment matters. Reading accepts a block that stops anywhere and leaves
 * absent what it does not hold.
 */
#include "module/settings_codec.hpp"

#include <cstring>

namespace orx_module {

namespace {

std::uint32_t readWord(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < kSettingsWordSize; ++i) {
        // Lowest byte first: 00 FF 00 00 gives 0x0000FF00.
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return value;
}

void writeWord(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < kSettingsWordSize; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::int32_t writeSettingsBlock(std::uint8_t* out, std::int32_t enabled, std::uint32_t color,
                                std::string_view name) {
    writeWord(out, static_cast<std::uint32_t>(enabled));
    writeWord(out + kSettingsWordSize, color);
    std::uint8_t* nameBytes = out + kSettingsFieldsSize;
    if (!name.empty()) {
        std::memcpy(nameBytes, name.data(), name.size());
    }
    // Written even for an empty name, so byte 8 is then the terminator and the result is 8.
    nameBytes[name.size()] = 0;
    return kSettingsFieldsSize + static_cast<std::int32_t>(name.size());
}

// Lengths are compared signed, so a negative one reads nothing. The name is
// looked at no further than one byte past longestName.
SettingsFields readSettingsBlock(const std::uint8_t* data, std::int32_t length,
                                 std::int32_t longestName) {
    SettingsFields fields;
    if (data == nullptr) {
        return fields;
    }
    std::int32_t at = 0;
    if (length >= kSettingsWordSize) {
        fields.enabled = static_cast<std::int32_t>(readWord(data));
        at = kSettingsWordSize;
    }
    // With a length of 6, enabled takes 4 bytes and the 2 left make no colour; at stays 4 and the
    // name starts there.
    if (length - at >= kSettingsWordSize) {
        fields.color = readWord(data + at);
        at += kSettingsWordSize;
    }
    std::int32_t nameLength = 0;
    // The length test must come before the read of data, or a name without a terminator would be
    // followed past the block.
    while (nameLength < longestName && at + nameLength < length && data[at + nameLength] != 0) {
        ++nameLength;
    }
    // The view points into data and is valid only as long as that buffer is.
    fields.name = std::string_view(reinterpret_cast<const char*>(data + at),
                                   static_cast<std::size_t>(nameLength));
    fields.nameCut = at + nameLength < length && data[at + nameLength] != 0;
    return fields;
}

} // namespace orx_module
