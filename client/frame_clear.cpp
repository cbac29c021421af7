#include "frame_clear.hpp"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace kwo_client {

// A colour whose four bytes are alike (black, white) is memset itself; any
// other is wmemset where a wide character is 32 bits, as on Linux, which the
// C library writes the way it writes memset. Elsewhere (Windows) the colour is
// written once into a block small enough to stay in the first-level cache,
// and the block is copied over the rest: memcpy, like memset, moves whole
// vector registers at a time.
void clearFrame(std::uint32_t* pixels, std::size_t words, std::uint32_t value) {
    const auto byte = static_cast<unsigned char>(value);
    if (value == byte * 0x01010101u) {
        std::memset(pixels, byte, words * sizeof(std::uint32_t));
        return;
    }
    if constexpr (sizeof(wchar_t) == sizeof(std::uint32_t)) {
        std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(value), words);
        return;
    }
    constexpr std::size_t kBlockWords = 1024;
    const std::size_t block = std::min(words, kBlockWords);
    std::fill(pixels, pixels + block, value);
    for (std::size_t at = block; at < words; at += block) {
        std::memcpy(pixels + at, pixels, std::min(block, words - at) * sizeof(std::uint32_t));
    }
}

} // namespace kwo_client
