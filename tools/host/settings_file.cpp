/*
 * Converts settings to and from a byte block, and reads and writes whole files of bytes. A block
 * is two 32-bit words, enabled and color, followed by the model name. Decoding accepts short
 * blocks, while file errors are thrown as std::runtime_error.
 */
#include "settings_file.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kwo_host {

namespace {

constexpr std::size_t kWordSize = 4;

// Lowest byte first, whatever the machine's own order: 0x00C08040 becomes 40 80 C0 00.
void putWord(Bytes& out, std::uint32_t value) {
    for (std::size_t i = 0; i < kWordSize; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The caller makes sure that four bytes are there from `at` on.
std::uint32_t getWord(const Bytes& in, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kWordSize; ++i) {
        value |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    }
    return value;
}

} // namespace

Bytes encodeSettings(const Settings& settings) {
    Bytes out;
    putWord(out, static_cast<std::uint32_t>(settings.enabled));
    putWord(out, settings.color);
    // No terminator is added; the name runs to the end of the block.
    out.insert(out.end(), settings.modelName.begin(), settings.modelName.end());
    return out;
}

Settings decodeSettings(const Bytes& block) {
    Settings settings;
    std::size_t at = 0;
    if (block.size() >= kWordSize) {
        settings.enabled = static_cast<std::int32_t>(getWord(block, 0));
        at = kWordSize;
    }
    // `at` is 0 or 4 and never beyond the size, so the unsigned subtraction cannot wrap. A field
    // the block is too short for keeps its initial value.
    if (block.size() - at >= kWordSize) {
        settings.color = getWord(block, at);
        at += kWordSize;
    }
    // The name stops at the first zero byte or at the block's end, so padding after a terminator
    // is ignored.
    for (; at < block.size() && block[at] != 0; ++at) {
        settings.modelName.push_back(static_cast<char>(block[at]));
    }
    return settings;
}

Bytes readBytes(const std::filesystem::path& file, std::uintmax_t largest) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        throw std::runtime_error("cannot read " + file.string() + ": " + error.message());
    }
    // Checked before reading, so an oversized file is refused without being loaded.
    if (size > largest) {
        throw std::runtime_error(file.string() + " is too large (" + std::to_string(size) +
                                 " bytes, at most " + std::to_string(largest) + ")");
    }
    std::ifstream in(file, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace kwo_host
