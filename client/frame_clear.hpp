// Clearing a framebuffer to one colour before each pass, at the speed of
// memset: the C library's block stores rather than a word at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kwo_client {

// Sets every one of the `words` pixels at `pixels` to `value`.
void clearFrame(std::uint32_t* pixels, std::size_t words, std::uint32_t value);

} // namespace kwo_client
