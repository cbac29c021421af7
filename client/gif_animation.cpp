/*
 * Collects animation frames as one-byte colour indices and writes them out as a looping GIF with
 * one colour table shared by the whole file. addFrame gives exact colours their own entries until
 * a 257th turns up; then moveToColorCube re-maps the stored frames to a fixed 6 x 6 x 6 cube,
 * which later frames use too. Because the stored frames share one palette, write can compare
 * neighbours index by index and store just the rectangle that changed.
 */
#include "gif_animation.hpp"

#include "files/path_text.hpp"
#include "files/replacing_file.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace kwo_client {

namespace {

constexpr std::size_t kMostColors = 256;
// Six levels a channel give 216 colours, which still fit a one-byte index; seven would give 343.
constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51; // 255 / (kCubeLevels - 1)

int cubeLevel(std::uint32_t channel) {
    // Adding 127 rounds to the nearest level: 25 gives 252 / 255 = 0, 26 gives 257 / 255 = 1.
    return static_cast<int>((channel * (kCubeLevels - 1) + 127) / 255);
}

// Red is the most significant base-6 digit: 0xFF8000 has levels 5, 3, 0 and so index (5 * 6 + 3) *
// 6 + 0 = 198. The top byte of the pixel is masked away.
std::uint8_t cubeIndex(std::uint32_t rgb) {
    const int r = cubeLevel(rgb >> 16 & 0xFF);
    const int g = cubeLevel(rgb >> 8 & 0xFF);
    const int b = cubeLevel(rgb & 0xFF);
    return static_cast<std::uint8_t>((r * kCubeLevels + g) * kCubeLevels + b);
}

// Takes the base-6 digits apart again, for 0 to 215: 198 gives 5, 3, 0 and so 0xFF9900.
std::uint32_t cubeColor(int index) {
    const auto level = [](int l) { return static_cast<std::uint32_t>(l * kCubeStep); };
    return level(index / (kCubeLevels * kCubeLevels)) << 16 |
           level(index / kCubeLevels % kCubeLevels) << 8 | level(index % kCubeLevels);
}

// The part of a frame that differs from the one before, as GIF image bounds.
struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Both frames must hold width * height indices into the same palette. No colour has two entries
// there, so differing indices mean differing colours.
Bounds changedBounds(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& now,
                     int width, int height) {
    // The edges start inside out, so the first differing pixel sets all four and right stays -1
    // when nothing differs.
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (before[row + x] != now[row + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {0, 0, 1, 1}; // unchanged: one pixel rewritten as it was
    }
    // Both edges are inclusive: changes in columns 3 to 7 make a width of 5.
    return {left, top, right - left + 1, bottom - top + 1};
}

// giflib writes through this into a file opened as any other output file
// (its own opening makes files only the owner may read).
int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

// Closes the GIF when write leaves by an exception; the code is dropped because that exception
// already carries the cause.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

[[noreturn]] void fail(const std::string& path, int code) {
    const char* why = GifErrorString(code);
    throw std::runtime_error("cannot write " + path + ": " + (why != nullptr ? why : "GIF error"));
}

} // namespace

GifAnimation::GifAnimation(int width, int height) : width_(width), height_(height) {}

// The old palette must stay until the stored frames are translated through it. The frame addFrame
// is working on is not among them yet.
void GifAnimation::moveToColorCube() {
    for (std::vector<std::uint8_t>& frame : frames_) {
        for (std::uint8_t& p : frame) {
            p = cubeIndex(palette_[p]);
        }
    }
    cube_ = true;
    palette_.clear();
    index_.clear();
    for (int i = 0; i < kCubeLevels * kCubeLevels * kCubeLevels; ++i) {
        palette_.push_back(cubeColor(i));
    }
}

void GifAnimation::addFrame(const std::uint32_t* pixels) {
    const std::size_t count = static_cast<std::size_t>(width_) * height_;
    std::vector<std::uint8_t> frame(count);
    if (!cube_) {
        // Runs of one colour are the rule: remember the last one looked up.
        std::uint32_t lastColor = 0;
        std::uint8_t lastIndex = 0;
        // Black equals lastColor's starting value, so without this flag a first black pixel would
        // take index 0 without being entered in the palette.
        bool haveLast = false;
        for (std::size_t i = 0; i < count && !cube_; ++i) {
            const std::uint32_t rgb = pixels[i] & 0x00FFFFFF;
            if (!haveLast || rgb != lastColor) {
                auto found = index_.find(rgb);
                if (found == index_.end()) {
                    // A full table still serves the colours it has; only a new one forces the
                    // change, as index 256 would not fit a byte.
                    if (palette_.size() == kMostColors) {
                        moveToColorCube();
                        break;
                    }
                    found = index_.emplace(rgb, static_cast<std::uint8_t>(palette_.size())).first;
                    palette_.push_back(rgb);
                }
                lastColor = rgb;
                lastIndex = found->second;
                haveLast = true;
            }
            frame[i] = lastIndex;
        }
    }
    // Not an else: the loop above may have just switched to the cube, and its half-filled frame is
    // then redone from the first pixel.
    if (cube_) {
        for (std::size_t i = 0; i < count; ++i) {
            frame[i] = cubeIndex(pixels[i]);
        }
    }
    frames_.push_back(std::move(frame));
}

void GifAnimation::write(const std::filesystem::path& target, int delay) const {
    const std::string path = kwo_files::utf8Of(target);
    kwo_files::ReplacingFile file(target);
    int code = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(file.get(), writeToFile, &code));
    if (!gif) {
        fail(path, code);
    }
    // Selects GIF89a, which the extension blocks below belong to.
    EGifSetGifVersion(gif.get(), true);

    // The colour table has a power-of-two size of at least two entries.
    int tableSize = 2;
    int bits = 1;
    while (static_cast<std::size_t>(tableSize) < palette_.size()) {
        tableSize *= 2;
        ++bits;
    }
    // giflib refuses a count that is not a power of two; the cube's 216 colours get 256 entries
    // and 8 bits.
    std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(tableSize, nullptr));
    if (!map) {
        throw std::runtime_error("cannot write " + path + ": out of memory");
    }
    for (int i = 0; i < tableSize; ++i) {
        const std::uint32_t rgb = static_cast<std::size_t>(i) < palette_.size() ? palette_[i] : 0;
        map->Colors[i].Red = static_cast<GifByteType>(rgb >> 16);
        map->Colors[i].Green = static_cast<GifByteType>(rgb >> 8);
        map->Colors[i].Blue = static_cast<GifByteType>(rgb);
    }
    if (EGifPutScreenDesc(gif.get(), width_, height_, bits, 0, map.get()) == GIF_ERROR) {
        fail(path, gif->Error);
    }

    // Repeat forever: the application extension browsers know for looping.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                              'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), sizeof application, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif.get()) == GIF_ERROR) {
        fail(path, gif->Error);
    }

    // Each frame after the first is drawn over the one before: only the
    // rectangle that changed is stored.
    GraphicsControlBlock control{};
    // Leaving the canvas as drawn is what lets a later frame store only its changed rectangle.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // GIF counts this in hundredths of a second.
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extensionLength = EGifGCBToExtension(&control, extension);

    std::vector<GifPixelType> line(static_cast<std::size_t>(width_));
    for (std::size_t n = 0; n < frames_.size(); ++n) {
        const std::vector<std::uint8_t>& frame = frames_[n];
        const Bounds bounds = n == 0 ? Bounds{0, 0, width_, height_}
                                     : changedBounds(frames_[n - 1], frame, width_, height_);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                             extension) == GIF_ERROR ||
            EGifPutImageDesc(gif.get(), bounds.left, bounds.top, bounds.width, bounds.height, false,
                             nullptr) == GIF_ERROR) {
            fail(path, gif->Error);
        }
        for (int y = bounds.top; y < bounds.top + bounds.height; ++y) {
            const std::uint8_t* row =
                frame.data() + static_cast<std::size_t>(y) * width_ + bounds.left;
            // EGifPutLine wants a writable line, and the stored frames are const here.
            std::copy(row, row + bounds.width, line.begin());
            if (EGifPutLine(gif.get(), line.data(), bounds.width) == GIF_ERROR) {
                fail(path, gif->Error);
            }
        }
    }
    // Ownership is given up first, or GifCloser would close the same handle again. This close
    // writes the GIF's trailer, so its result decides whether the file may be committed.
    GifFileType* done = gif.release();
    if (EGifCloseFile(done, &code) == GIF_ERROR) {
        fail(path, code);
    }
    file.commit();
}

} // namespace kwo_client
