/*
 * Adds the render subcommand and carries it out. The option checks refuse bad colours, sizes and
 * picture names during parsing, and runRender relies on them when it reads the values again. It
 * settles the model and the output name, stages and loads the module, restores the settings block,
 * and draws all passes into one framebuffer. A GIF collects that buffer after each pass, while a
 * PNG or raw file takes what the last pass left. Files asked for are written only after the last
 * pass, so an interrupted render leaves none of them.
 */
#include "render_command.hpp"

#include "client/frame_clear.hpp"
#include "client/png_frame.hpp"
#include "console.hpp"
#include "files/path_text.hpp"
#include "model_staging.hpp"
#include "progress_bar.hpp"
#include "session.hpp"

#if defined(KWO_HOST_GIF)
#include "client/gif_animation.hpp"
#endif

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kwo_host {

namespace fs = std::filesystem;
using kwo_files::pathFromUtf8;
using kwo_files::utf8Of;

namespace {

// Frames of a GIF are held in memory until it is written, one byte a pixel.
constexpr unsigned long long kLargestGifBytes = 2ULL << 30;

// "0x00FF00", "#00FF00" or "00FF00"; nothing for any other text.
std::optional<std::uint32_t> colorOf(const std::string& text) {
    // One prefix at most is removed, so "0x#FF" still holds a '#' and fails the digit test.
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        digits.erase(0, 2);
    } else if (digits.rfind('#', 0) == 0) {
        digits.erase(0, 1);
    }
    // The digit test also shuts out the signs and spaces that strtoul would accept, and eight
    // digits at most fit an unsigned long of 32 bits.
    const bool hex = !digits.empty() && digits.size() <= 8 &&
                     std::all_of(digits.begin(), digits.end(),
                                 [](unsigned char c) { return std::isxdigit(c) != 0; });
    const unsigned long value = hex ? std::strtoul(digits.c_str(), nullptr, 16) : 0;
    // Leading zeros may fill up to eight digits: "0000FF00" gives 0xFF00, while "01000000" is one
    // above the limit and is refused.
    if (!hex || value > 0xFFFFFFUL) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The colour options are checked as the command line is parsed.
const CLI::Validator kColor(
    [](const std::string& text) {
        // CLI11 takes an empty string as a pass and any other text as the error to show.
        return colorOf(text) ? std::string()
                             : "takes a colour 0xRRGGBB, #RRGGBB or RRGGBB, not \"" + text + "\"";
    },
    "COLOR");

void writeRawFrame(const fs::path& file, const std::vector<std::uint32_t>& pixels) {
    kwo_client::Bytes bytes;
    bytes.reserve(pixels.size() * 4);
    for (const std::uint32_t p : pixels) {
        // Shifting fixes the byte order whatever the machine's own: 0x00112233 is written as 33 22
        // 11 00.
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(p >> (8 * i)));
        }
    }
    kwo_client::writeBytes(file, bytes);
}

enum class ImageKind { none, gif, png };

// The picture's kind by its name's extension; nothing for another one.
std::optional<ImageKind> imageKindOf(const std::string& out) {
    // No name is a valid answer, none, and differs from the empty optional that stands for an
    // unknown extension.
    if (out.empty()) {
        return ImageKind::none;
    }
    const std::string extension = kwo_files::lowerExtension(pathFromUtf8(out));
    if (extension == ".png") {
        return ImageKind::png;
    }
    if (extension == ".gif") {
        return ImageKind::gif;
    }
    return std::nullopt;
}

const CLI::Validator kPicture(
    [](const std::string& out) {
        return imageKindOf(out) ? std::string() : "name the picture .gif or .png, not " + out;
    },
    "FILE");

// What the command line asks that no option's own check sees: --scale
// enlarges a PNG only, and the picture without --out is a GIF where the GIF
// writer is built in.
void checkScale(const RenderOptions& o) {
#if defined(KWO_HOST_GIF)
    constexpr ImageKind kDefault = ImageKind::gif;
#else
    constexpr ImageKind kDefault = ImageKind::png;
#endif
    // kPicture has already refused names without a known kind, so the dereference holds. The
    // default must match the one runRender picks; with --raw alone there is no picture, and any
    // --scale but 1 is refused.
    const ImageKind kind =
        o.out.empty() ? (o.raw.empty() ? kDefault : ImageKind::none) : *imageKindOf(o.out);
    if (o.scale != 1 && kind != ImageKind::png) {
        throw CLI::ValidationError("--scale", "enlarges a PNG picture; name the picture .png");
    }
}

#if !defined(KWO_HOST_GIF)
[[noreturn]] void noGif() {
    throw Failure("this kwo-host is built without GIF support; name the picture .png");
}
#endif

} // namespace

// Colours are taken as text so that 0xRRGGBB, #RRGGBB and RRGGBB all work.
CLI::App* addRenderCommand(CLI::App& app, RenderOptions& o) {
    CLI::App* cmd = app.add_subcommand("render", "Render frame passes of a model into a GIF, "
                                                 "a PNG of the last frame, or raw words");
    CLI::Option* model =
        cmd->add_option("--model", o.model,
                        "Model file, anywhere on disk (default: cube.asc in the module's folder)");
    cmd->add_option("--module", o.module, "Module file (default: 3d.orx next to kwo-host)");
    cmd->add_option("--width", o.width, "Framebuffer width")
        ->check(CLI::Range(1, 8192))
        ->capture_default_str();
    cmd->add_option("--height", o.height, "Framebuffer height")
        ->check(CLI::Range(1, 8192))
        ->capture_default_str();
    cmd->add_option("--frames", o.frames, "Frame passes; each turns the model one degree")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    CLI::Option* color = cmd->add_option("--color", o.color, "Drawing colour 0xRRGGBB")
                             ->check(kColor)
                             ->capture_default_str();
    cmd->add_option("--background", o.background, "Colour the framebuffer is cleared to")
        ->check(kColor)
        ->capture_default_str();
    cmd->add_flag("--accumulate", o.accumulate,
                  "Clear once and hand the same picture to every pass");
    cmd->add_option("--delay", o.delay, "GIF frame time in 1/100 s")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cmd->add_option("--out", o.out,
                    "Picture: FILE.gif, every frame, or FILE.png, the last "
                    "(default: the model's name .gif, unless --raw is given)")
        ->check(kPicture);
    cmd->add_option("--scale", o.scale,
                    "Each pixel of the PNG as an S x S block, for looking at tiny frames")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    cmd->add_option("--raw", o.raw,
                    "Framebuffer after the last pass: little-endian 32-bit words, top row first");
    CLI::Option* load =
        cmd->add_option("--load-settings", o.loadSettings,
                        "Restore the instance from a settings block file instead of --model");
    cmd->add_option("--model-dir", o.modelDir,
                    "Folder holding the model a loaded block names (default: the module's)")
        ->needs(load);
    cmd->add_option("--save-settings", o.saveSettings,
                    "Write the instance's settings block after the last pass");
    // A loaded block brings its own model name and colour, so neither may be given beside it.
    load->excludes(model)->excludes(color);
    addFenceOptions(*cmd, o.fence);
    // Runs once the options are stored, since the check compares several of them. The callback and
    // the options keep references to o, which must therefore outlive the parse.
    cmd->parse_complete_callback([&o] { checkScale(o); });
    return cmd;
}

// Takes its own copy of the options because it fills in the default output name.
int runRender(RenderOptions o) {
    // CLI11 checks only values that were given, so the defaults in RenderOptions must be colours
    // that colorOf accepts too.
    const std::uint32_t color = *colorOf(o.color); // checked when parsed
    const std::uint32_t background = *colorOf(o.background);
    const fs::path module = resolveModule(o.module);
    ModelSource source = o.loadSettings.empty()
                             ? sourceFromModelFile(o.model, color, module)
                             : sourceFromSettingsFile(o.loadSettings, o.modelDir, module);
    // Done before the import changes modelFile, so the picture is named after the user's file:
    // models/cube.asc gives cube.gif or cube.png in the current directory.
    if (o.out.empty() && o.raw.empty()) {
#if defined(KWO_HOST_GIF)
        o.out = utf8Of(source.modelFile.stem()) + ".gif";
#else
        o.out = utf8Of(source.modelFile.stem()) + ".png";
#endif
    }
    // The name is now empty only when --raw stands alone; otherwise it passed kPicture or was just
    // given a known extension.
    const ImageKind kind = *imageKindOf(o.out);
#if !defined(KWO_HOST_GIF)
    if (kind == ImageKind::gif) {
        noGif();
    }
#endif
    const std::size_t pixelCount = static_cast<std::size_t>(o.width) * o.height;
    // At 640x480 a frame takes 307,200 bytes, so 6990 frames fit under 2 GiB and 6991 do not. The
    // widened product cannot overflow: the option ranges keep it below 2^43.
    if (kind == ImageKind::gif &&
        static_cast<unsigned long long>(pixelCount) * o.frames > kLargestGifBytes) {
        throw Failure("a GIF of " + std::to_string(o.frames) + " frames of " +
                      std::to_string(o.width) + "x" + std::to_string(o.height) +
                      " is too large to gather; ask for fewer frames or a smaller size");
    }
    // Declared before the module and the instance so that it is destroyed after them: the staging
    // folder has to outlast the module loaded from it.
    ModulePlace place;
    // Must come before the next two steps, which use the modelFile it replaces.
    if (source.imported) {
        importIntoStaging(place, source, o.width, o.height, o.fence);
    }
    requireReadableModel(source.modelFile);
    placeModule(place, module, source);
    const LoadedModule loaded = loadModule(place.module);
    const kwo_client::Effect effect = newInstance(*loaded.module);
    // The instance needs its model and colour before the first pass.
    restoreSettings(effect, source.block, utf8Of(source.stagedName));

#if defined(KWO_HOST_GIF)
    std::optional<kwo_client::GifAnimation> gif;
    if (kind == ImageKind::gif) {
        gif.emplace(o.width, o.height);
    }
#endif
    // Filled with the background from the start, because with --accumulate the loop never clears
    // it.
    std::vector<std::uint32_t> framebuffer(pixelCount, background);
    {
        // The braces end the bar's life before the result lines are printed; its destructor
        // finishes the line it drew on, also when an exception leaves the loop.
        ProgressBar progress("rendering", o.frames);
        for (int n = 1; n <= o.frames; ++n) {
            // Looked at between passes only, so a pass under way is finished first.
            if (stopRequested != 0) {
                throw Interrupted{};
            }
            if (!o.accumulate) {
                kwo_client::clearFrame(framebuffer.data(), framebuffer.size(), background);
            }
            effect.renderFrame(framebuffer.data(), o.width, o.height);
#if defined(KWO_HOST_GIF)
            // The frame has to be handed over now, as the next pass draws into the same buffer.
            if (gif) {
                gif->addFrame(framebuffer.data());
            }
#endif
            progress.update(n);
        }
    }

    const std::string what = std::to_string(o.frames) + " frame" + (o.frames == 1 ? "" : "s") +
                             " of " + utf8Of(source.stagedName) + " at " + std::to_string(o.width) +
                             "x" + std::to_string(o.height) + " (" + loaded.description + ")";
    if (kind == ImageKind::png) {
        // The scale applies to the picture alone: 32x24 with --scale 4 gives a PNG of 128x96,
        // while the framebuffer keeps its size.
        if (!kwo_client::writeFramePng(
                pathFromUtf8(o.out), kwo_client::Frame{o.width, o.height, framebuffer}, o.scale)) {
            throw Failure("cannot write " + o.out + ": no memory for the PNG encoder");
        }
        printLine("wrote " + o.out + ": the last of " + what);
    }
#if defined(KWO_HOST_GIF)
    if (gif) {
        // Errors of the GIF writer become a Failure, the type this command uses for its other
        // messages.
        try {
            gif->write(pathFromUtf8(o.out), o.delay);
        } catch (const std::runtime_error& e) {
            throw Failure(e.what());
        }
        printLine("wrote " + o.out + ": " + what +
                  (gif->usesColorCube() ? ", colours reduced to a 6x6x6 cube" : ""));
    }
#endif
    if (!o.raw.empty()) {
        // Independent of the picture and never scaled: four bytes a pixel, so 640x480 gives
        // 1,228,800 bytes.
        writeRawFrame(pathFromUtf8(o.raw), framebuffer);
        printLine("wrote " + o.raw + ": the framebuffer after the last pass, " +
                  std::to_string(o.width) + "x" + std::to_string(o.height) +
                  " little-endian words");
    }
    if (!o.saveSettings.empty()) {
        // Asked of the instance itself after the passes, not copied from the block that was
        // restored.
        kwo_client::writeBytes(pathFromUtf8(o.saveSettings), savedSettings(effect));
        printLine("wrote " + o.saveSettings + ": the instance's settings block");
    }
    return 0;
}

} // namespace kwo_host
