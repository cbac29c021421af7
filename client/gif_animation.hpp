// Frames of one size gathered into an animated GIF that loops forever.
//
// The effect draws in few colours (the background and the drawing colour),
// so each frame is kept as 8-bit indices into one palette of the distinct
// colours seen so far. A frame that would bring the 257th colour moves every
// frame onto a fixed 6 x 6 x 6 colour cube instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace kwo_client {

class GifAnimation {
  public:
    GifAnimation(int width, int height);

    // pixels: width x height words 0x00RRGGBB, top row first.
    void addFrame(const std::uint32_t* pixels);

    // delay: time each frame is shown, in hundredths of a second.
    // Throws std::runtime_error when the file cannot be written.
    void write(const std::filesystem::path& file, int delay) const;

    std::size_t frameCount() const { return frames_.size(); }
    bool usesColorCube() const { return cube_; }

  private:
    void moveToColorCube();

    int width_;
    int height_;
    std::vector<std::uint32_t> palette_;
    std::unordered_map<std::uint32_t, std::uint8_t> index_;
    bool cube_ = false;
    std::vector<std::vector<std::uint8_t>> frames_;
};

} // namespace kwo_client
