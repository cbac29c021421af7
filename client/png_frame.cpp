/*
 * Writes frames as 8-bit RGB PNG files and reads such files back into 0x00RRGGBB words, with the
 * stb libraries doing the coding. Writing enlarges the frame in memory, encodes it into a
 * ReplacingFile and commits that only when the encoder reports success. Reading leaves the
 * caller's frame untouched until decoding has worked.
 */
#include "png_frame.hpp"

#include "files/path_text.hpp"
#include "files/replacing_file.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <memory>

namespace {
// unique_ptr skips its deleter for null, so a failed open never reaches fclose.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, CloseFile>;

void writeToFile(void* file, void* data, int size) {
    std::fwrite(data, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(file));
}
} // namespace

namespace kwo_client {

bool writeFramePng(const std::filesystem::path& path, const Frame& frame, int scale) {
    const int width = frame.width * scale;
    const int height = frame.height * scale;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division repeats source pixels: at scale 3, output columns 0 to 2 read
            // column 0 and columns 3 to 5 read column 1.
            const std::uint32_t p =
                frame.pixels[static_cast<std::size_t>(y / scale) * frame.width + x / scale];
            unsigned char* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
        }
    }
    kwo_files::ReplacingFile file(path);
    if (stbi_write_png_to_func(writeToFile, file.get(), width, height, 3, rgb.data(), width * 3) ==
        0) {
        return false;
    }
    file.commit();
    return true;
}

bool readFramePng(const std::filesystem::path& path, Frame& frame) {
    int width = 0;
    int height = 0;
    int channels = 0;
    const OpenFile file(kwo_files::openFile(path, "rb"));
    if (!file) {
        return false;
    }
    // The final 3 asks for three bytes per pixel whatever the file holds; channels receives the
    // file's own count and does not affect the loop below.
    unsigned char* rgb = stbi_load_from_file(file.get(), &width, &height, &channels, 3);
    if (rgb == nullptr) {
        return false;
    }
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const unsigned char* in = &rgb[i * 3];
        frame.pixels[i] = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    }
    stbi_image_free(rgb);
    return true;
}

} // namespace kwo_client
