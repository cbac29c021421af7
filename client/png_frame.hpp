// 32-bit 0x00RRGGBB frames to and from RGB PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kwo_client {

struct Frame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; // row after row from the top
};

// Each pixel becomes a scale x scale block, so tiny frames can be looked at.
// Throws std::runtime_error when path may not be written (replacing_file.hpp).
bool writeFramePng(const std::filesystem::path& path, const Frame& frame, int scale = 1);
// Reads a PNG written by writeFramePng with scale 1; false if it cannot.
bool readFramePng(const std::filesystem::path& path, Frame& frame);

} // namespace kwo_client
