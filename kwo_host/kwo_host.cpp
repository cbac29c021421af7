// kwo-host: plays the visualization host's part for the 3d.orx module, to
// see the effect without the host.
//
//   kwo-host render [--model PATH] [--module PATH] [--width N] [--height N] [--frames N]
//                   [--color C] [--background C] [--accumulate] [--delay N]
//                   [--out FILE.gif|FILE.png [--scale S]] [--raw FILE]
//                   [--load-settings FILE [--model-dir DIR]] [--save-settings FILE]
//   kwo-host check MODEL
//   kwo-host settings FILE [--module PATH] [--model-dir DIR]
//   kwo-host import INPUT [-o OUTPUT.ASC] [--faces N] [--no-fit] [--up x|y|z]
//
// The module is loaded by path, entered through its one export, and each
// instance is driven only through the six slots of its table, as the host
// does. A model is handed to an instance the way the host restores one: a
// settings block naming a file of the module's folder. So that a model can
// lie anywhere, the module and the model are placed together in a staging
// folder and the module is loaded from there. A model in another format is
// imported into that folder first.
#include "client/effect_client.hpp"
#include "client/frame_clear.hpp"
#include "client/path_text.hpp"
#include "client/platform.hpp"
#include "client/settings_file.hpp"
#include "client/staging.hpp"
#include "host/model_paths.hpp"
#include "import_command.hpp"
#include "model_check.hpp"
#include "progress_bar.hpp"

#include "client/png_frame.hpp"

#if defined(KWO_HOST_GIF)
#include "gif_animation.hpp"
#endif
#if defined(KWO_HOST_IMPORT)
#include "fenced_read.hpp"
#include "import/import_progress.hpp"
#endif

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kwo_host::Bytes;
using kwo_host::pathFromUtf8;
using kwo_host::utf8Of;

namespace {

constexpr char kModuleFileName[] = "3d.orx";
constexpr char kDefaultModelName[] = "cube.asc";
// Frames of a GIF are held in memory until it is written, one byte a pixel.
constexpr unsigned long long kLargestGifBytes = 2ULL << 30;

// The longest model name a settings block keeps whole.
constexpr std::size_t kLongestModelName = kModelNameSize - 1;

// Any text reads as a scene; one without a mesh is valid but shows nothing.
constexpr char kNoMeshText[] = "has no mesh (no \"Tri-mesh,\" block): the effect draws nothing";

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kInterrupted = 130;

// A failure the user is told about in one line; the program ends with status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Interrupted {};

// The first Ctrl-C or SIGTERM asks the work to stop where it can and clean up;
// one more while it has not ends the program at once, its staging folder gone.
// Counted atomically: two signals may reach two threads at the same moment.
volatile std::sig_atomic_t stopRequested = 0;
std::atomic<int> stopSignals{0};
extern "C" void requestStop(int signal) {
    if (stopSignals.fetch_add(1) > 0) {
        kwo_host::abandonStagingFolders(signal);
    }
    stopRequested = 1;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "0x00FF00", "#00FF00" or "00FF00".
std::uint32_t parseColor(const std::string& text, const char* option) {
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        digits.erase(0, 2);
    } else if (digits.rfind('#', 0) == 0) {
        digits.erase(0, 1);
    }
    const bool hex = !digits.empty() && digits.size() <= 8 &&
                     std::all_of(digits.begin(), digits.end(),
                                 [](unsigned char c) { return std::isxdigit(c) != 0; });
    const unsigned long value = hex ? std::strtoul(digits.c_str(), nullptr, 16) : 0;
    if (!hex || value > 0xFFFFFFUL) {
        throw Failure(std::string(option) + " takes a colour 0xRRGGBB, not \"" + text + "\"");
    }
    return static_cast<std::uint32_t>(value);
}

std::string colorText(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

fs::path defaultModule() {
    const fs::path self = kwo_host::executablePath();
    if (self.empty()) {
        throw Failure("cannot tell where kwo-host lies; give the module with --module");
    }
    return self.parent_path() / kModuleFileName;
}

fs::path resolveModule(const std::string& given) {
    const fs::path module = given.empty() ? defaultModule() : pathFromUtf8(given);
    std::error_code error;
    if (!fs::is_regular_file(module, error)) {
        throw Failure("no module file at " + utf8Of(module) +
                      (given.empty() ? " (give one with --module)" : ""));
    }
    return module;
}

void checkModelName(const std::string& name, const std::string& where) {
    if (name.size() > kLongestModelName) {
        throw Failure("the model name of " + where + " is " + std::to_string(name.size()) +
                      " bytes long; the effect keeps at most " + std::to_string(kLongestModelName));
    }
    if (!isPlainFileName(name.c_str())) {
        throw Failure("\"" + utf8Of(kwo_host::pathFromCodePage(name)) + "\" (" + where +
                      ") is not a model name the effect loads: it must be a plain file name, "
                      "without '\\', '/' or ':', not only dots and spaces, and not a device "
                      "name such as NUL or COM1");
    }
}

// The name a settings block gives the effect for a file called fileName.
std::string blockName(const fs::path& fileName, const std::string& where) {
    const std::optional<std::string> name = kwo_host::codePageText(fileName);
    if (!name) {
        throw Failure("the model name \"" + utf8Of(fileName) + "\" (" + where +
                      ") has characters that the system's " + kwo_host::codePageDescription() +
                      " cannot hold, and the effect takes model names in that code page only; "
                      "rename the file");
    }
    checkModelName(*name, where);
    return *name;
}

// The entry of folder called name, matched without regard to letter case
// when no entry has that exact name, as the effect finds its files.
fs::path findInFolder(const fs::path& folder, const std::string& name) {
    std::error_code error;
    const fs::path exact = folder / kwo_host::pathFromCodePage(name);
    if (fs::exists(exact, error)) {
        return exact;
    }
    const std::string wanted = lowered(utf8Of(exact.filename()));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (lowered(utf8Of(entry.path().filename())) == wanted) {
            return entry.path();
        }
    }
    return {};
}

// Refuses, before the effect sees it, a model the effect would not draw.
void requireReadableModel(const fs::path& file) {
    const std::string model = utf8Of(file);
    kwo_host::ModelCheck check;
    {
        // The effect's own read prints the count lines once, later.
        kwo_host::MutedStandardOutput mute;
        check = kwo_host::checkModel(file);
    }
    switch (check.state) {
    case kwo_host::ModelState::read:
        if (check.counts.meshes == 0) {
            throw Failure("the model " + model + " " + kNoMeshText);
        }
        return;
    case kwo_host::ModelState::cannotOpen:
        throw Failure("cannot open the model " + model);
    case kwo_host::ModelState::notAFile:
        throw Failure("the model " + model + " is not a file");
    case kwo_host::ModelState::malformed:
        throw Failure("the model " + model + " is malformed; the reader says: " + check.failure +
                      " (at " + check.stop + ")");
    }
}

// The module, entered; the description createEffect gives is asked for here.
struct LoadedModule {
    std::unique_ptr<kwo::Module> module;
    std::string description;
};

// The module keeps its own path in a buffer of 260 bytes, with the
// terminator and one byte to spare; a longer one would be cut short and name
// the wrong folder.
constexpr std::size_t kLongestModulePath = 258;

// The module finds its folder through its own path in the code page: it is
// loaded by a path the code page holds, the short form when the long one has
// characters outside it.
LoadedModule loadModule(const fs::path& given) {
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error);
    const fs::path path = kwo_host::codePagePath(absolute);
    if (path.empty()) {
        throw Failure("the module's path " + utf8Of(absolute) + " has characters that the " +
                      "system's " + kwo_host::codePageDescription() +
                      " cannot hold and no short form, and the module finds its folder by that "
                      "path (a TEMP or TMPDIR the code page holds gives a staging folder it can "
                      "find)");
    }
    const std::size_t length = kwo_host::codePageText(path).value_or(std::string()).size();
    if (length > kLongestModulePath) {
        const std::string most = std::to_string(kLongestModulePath);
        throw Failure("the module's path " + utf8Of(path) + " is longer than the " + most +
                      " characters the module takes for finding its folder (a shorter TMPDIR "
                      "gives a shorter staging folder)");
    }
    kwo_host::quietMessageBoxes();
    LoadedModule loaded{std::make_unique<kwo::Module>(path), {}};
    const kwo::Module& module = *loaded.module;
    if (module.handle() == nullptr) {
        throw Failure("cannot load the module " + utf8Of(path));
    }
    if (module.entry() == nullptr) {
        throw Failure(utf8Of(path) + " is not an effect module: it has no " + kwo::kExportName +
                      " export");
    }
    if (!module.ok()) {
        throw Failure("the module " + utf8Of(path) + " gave no effect through " + kwo::kExportName);
    }
    loaded.description = module.description();
    return loaded;
}

kwo::Effect newInstance(const kwo::Module& module) {
    kwo::Effect effect = module.newEffect();
    if (effect.instance() == nullptr) {
        throw Failure("the module made no effect instance");
    }
    return effect;
}

// Restores a block; a message box shown meanwhile means the model did not load.
void restoreSettings(const kwo::Effect& effect, const Bytes& block, const std::string& model) {
    effect.loadSettings(block.data(), static_cast<std::int32_t>(block.size()));
    const std::vector<std::string> boxes = kwo_host::takeMessageBoxes();
    if (!boxes.empty()) {
        std::string said;
        for (const std::string& box : boxes) {
            said += (said.empty() ? "" : "; ") + box;
        }
        throw Failure("the effect did not load " + model + ": " + said);
    }
}

Bytes savedSettings(const kwo::Effect& effect) {
    Bytes buffer(kwo_host::kSaveBufferSize + 1, 0);
    const std::int32_t length = effect.saveSettings(buffer.data());
    if (length < 0 || static_cast<std::size_t>(length) > kwo_host::kSaveBufferSize) {
        throw Failure("the effect saved a settings block of " + std::to_string(length) + " bytes");
    }
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

void writeRawFrame(const fs::path& file, const std::vector<std::uint32_t>& pixels) {
    Bytes bytes;
    bytes.reserve(pixels.size() * 4);
    for (const std::uint32_t p : pixels) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(p >> (8 * i)));
        }
    }
    kwo_host::writeBytes(file, bytes);
}

// Where the model and the settings block come from.
struct ModelSource {
    Bytes block;           // restored into the instance
    std::string modelName; // the name the block gives, in the code page
    fs::path stagedName;   // the model's name in the staging folder
    fs::path modelFile;    // the file the effect will read
    bool staged = true;    // the module is loaded from a staging folder
    bool imported = false; // modelFile is in another format, to import into the staging folder
};

ModelSource sourceFromSettingsFile(const std::string& settingsFile, const std::string& modelDir,
                                   const fs::path& module) {
    ModelSource source;
    source.block = kwo_host::readBytes(pathFromUtf8(settingsFile), kwo_host::kLargestSettingsFile);
    source.modelName = kwo_host::decodeSettings(source.block).modelName;
    const std::string where = "the settings block in " + settingsFile;
    if (source.modelName.empty()) {
        throw Failure(where + " names no model");
    }
    checkModelName(source.modelName, where);
    source.staged = !modelDir.empty();
    const fs::path folder = source.staged ? pathFromUtf8(modelDir) : module.parent_path();
    source.modelFile = findInFolder(folder, source.modelName);
    source.stagedName = kwo_host::pathFromCodePage(source.modelName);
    if (source.modelFile.empty()) {
        throw Failure("the model " + utf8Of(source.stagedName) + " named by " + settingsFile +
                      " is not in " + utf8Of(folder) +
                      (source.staged ? "" : " (give its folder with --model-dir)"));
    }
    return source;
}

ModelSource sourceFromModelFile(const std::string& model, std::uint32_t color,
                                const fs::path& module) {
    ModelSource source;
    source.modelFile =
        model.empty() ? module.parent_path() / kDefaultModelName : pathFromUtf8(model);
    source.imported = kwo_host::isForeignModel(source.modelFile);
#if !defined(KWO_HOST_IMPORT)
    if (source.imported) {
        throw Failure("cannot render " + utf8Of(source.modelFile) + ": " +
                      kwo_host::kImportMissing + "; give an .asc model file");
    }
#endif
    // An imported model reaches the effect under its own name with .asc.
    source.stagedName =
        source.imported ? fs::path(source.modelFile.stem()) += ".asc" : source.modelFile.filename();
    source.modelName = blockName(source.stagedName, "the file name of " + utf8Of(source.modelFile));
    source.block = kwo_host::encodeSettings({1, color, source.modelName});
    return source;
}

// The staging folder, when there is one, and the module path to load.
struct ModulePlace {
    std::optional<kwo_host::StagingFolder> staging;
    fs::path module;
};

void makeStagingFolder(ModulePlace& place) {
    if (place.staging) {
        return;
    }
    try {
        place.staging.emplace();
    } catch (const fs::filesystem_error& e) {
        throw Failure(std::string("cannot make the staging folder: ") + e.what());
    }
}

// An imported model is in the staging folder already.
void placeModule(ModulePlace& place, const fs::path& module, const ModelSource& source) {
    if (!source.staged) {
        place.module = module;
        return;
    }
    makeStagingFolder(place);
    try {
        place.module = place.staging->place(module, kModuleFileName);
        if (!source.imported) {
            place.staging->place(source.modelFile, source.stagedName);
        }
    } catch (const fs::filesystem_error& e) {
        throw Failure(std::string("cannot fill the staging folder: ") + e.what());
    }
}

#if defined(KWO_HOST_IMPORT)
// The import with its defaults, into the staging folder; modelFile becomes its result.
void importIntoStaging(ModulePlace& place, ModelSource& source,
                       const kwo_host::FenceOptions& fence) {
    makeStagingFolder(place);
    source.modelFile =
        kwo_host::importInto(source.modelFile, place.staging->path(), fence, stopRequested);
}
#endif

enum class ImageKind { none, gif, png };

ImageKind imageKind(const std::string& out) {
    if (out.empty()) {
        return ImageKind::none;
    }
    const std::string extension = lowered(utf8Of(pathFromUtf8(out).extension()));
    if (extension == ".png") {
        return ImageKind::png;
    }
    if (extension == ".gif") {
#if defined(KWO_HOST_GIF)
        return ImageKind::gif;
#else
        throw Failure("this kwo-host is built without GIF support; name the picture .png");
#endif
    }
    throw Failure("cannot tell the picture format of " + out + ": name it .gif or .png");
}

struct RenderOptions {
    kwo_host::FenceOptions fence; // for a model in another format
    std::string model;
    std::string module;
    int width = 640;
    int height = 480;
    int frames = 360;
    std::string color = "0x00FF00";
    std::string background = "0x000000";
    bool accumulate = false;
    int delay = 2;
    std::string out;
    int scale = 1;
    std::string raw;
    std::string loadSettings;
    std::string modelDir;
    std::string saveSettings;
};

int render(RenderOptions o) {
    const std::uint32_t color = parseColor(o.color, "--color");
    const std::uint32_t background = parseColor(o.background, "--background");
    const fs::path module = resolveModule(o.module);
    ModelSource source = o.loadSettings.empty()
                             ? sourceFromModelFile(o.model, color, module)
                             : sourceFromSettingsFile(o.loadSettings, o.modelDir, module);
    if (o.out.empty() && o.raw.empty()) {
#if defined(KWO_HOST_GIF)
        o.out = utf8Of(source.modelFile.stem()) + ".gif";
#else
        o.out = utf8Of(source.modelFile.stem()) + ".png";
#endif
    }
    const ImageKind kind = imageKind(o.out);
    if (o.scale != 1 && kind != ImageKind::png) {
        throw Failure("--scale enlarges a PNG picture; name the picture .png");
    }
    const std::size_t pixelCount = static_cast<std::size_t>(o.width) * o.height;
    if (kind == ImageKind::gif &&
        static_cast<unsigned long long>(pixelCount) * o.frames > kLargestGifBytes) {
        throw Failure("a GIF of " + std::to_string(o.frames) + " frames of " +
                      std::to_string(o.width) + "x" + std::to_string(o.height) +
                      " is too large to gather; ask for fewer frames or a smaller size");
    }
    ModulePlace place;
#if defined(KWO_HOST_IMPORT)
    if (source.imported) {
        importIntoStaging(place, source, o.fence);
    }
#endif
    requireReadableModel(source.modelFile);
    placeModule(place, module, source);
    const LoadedModule loaded = loadModule(place.module);
    const kwo::Effect effect = newInstance(*loaded.module);
    restoreSettings(effect, source.block, utf8Of(source.stagedName));

#if defined(KWO_HOST_GIF)
    std::optional<kwo_host::GifAnimation> gif;
    if (kind == ImageKind::gif) {
        gif.emplace(o.width, o.height);
    }
#endif
    std::vector<std::uint32_t> framebuffer(pixelCount, background);
    {
        kwo_host::ProgressBar progress("rendering", o.frames);
        for (int n = 1; n <= o.frames; ++n) {
            if (stopRequested != 0) {
                throw Interrupted{};
            }
            if (!o.accumulate) {
                kwo_host::clearFrame(framebuffer.data(), framebuffer.size(), background);
            }
            effect.renderFrame(framebuffer.data(), o.width, o.height);
#if defined(KWO_HOST_GIF)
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
    std::fflush(stdout);
    if (kind == ImageKind::png) {
        if (!writeFramePng(pathFromUtf8(o.out), Frame{o.width, o.height, framebuffer}, o.scale)) {
            throw Failure("cannot write " + o.out);
        }
        std::printf("wrote %s: the last of %s\n", o.out.c_str(), what.c_str());
    }
#if defined(KWO_HOST_GIF)
    if (gif) {
        try {
            gif->write(pathFromUtf8(o.out), o.delay);
        } catch (const std::runtime_error& e) {
            throw Failure(e.what());
        }
        std::printf("wrote %s: %s%s\n", o.out.c_str(), what.c_str(),
                    gif->usesColorCube() ? ", colours reduced to a 6x6x6 cube" : "");
    }
#endif
    if (!o.raw.empty()) {
        writeRawFrame(pathFromUtf8(o.raw), framebuffer);
        std::printf("wrote %s: the framebuffer after the last pass, %dx%d little-endian words\n",
                    o.raw.c_str(), o.width, o.height);
    }
    if (!o.saveSettings.empty()) {
        kwo_host::writeBytes(pathFromUtf8(o.saveSettings), savedSettings(effect));
        std::printf("wrote %s: the instance's settings block\n", o.saveSettings.c_str());
    }
    return 0;
}

int check(const std::string& model) {
    const kwo_host::ModelCheck result = kwo_host::checkModel(pathFromUtf8(model));
    std::fflush(stdout);
    switch (result.state) {
    case kwo_host::ModelState::read:
        std::printf("%s: %s\n", model.c_str(), kwo_host::describeCounts(result.counts).c_str());
        if (result.counts.meshes == 0) {
            std::fflush(stdout);
            std::fprintf(stderr, "kwo-host: warning: %s %s\n", model.c_str(), kNoMeshText);
        }
        return 0;
    case kwo_host::ModelState::cannotOpen:
        throw Failure("cannot open " + model);
    case kwo_host::ModelState::notAFile:
        throw Failure(model + " is not a file");
    case kwo_host::ModelState::malformed:
        break;
    }
    throw Failure(model + " is malformed: the reader stops at " + result.stop + " with \"" +
                  result.failure + "\"");
}

struct SettingsOptions {
    std::string file;
    std::string module;
    std::string modelDir;
};

// Restores the block into an instance and shows what the instance saves back.
int showSettings(const SettingsOptions& o) {
    const fs::path module = resolveModule(o.module);
    ModelSource source;
    source.block = kwo_host::readBytes(pathFromUtf8(o.file), kwo_host::kLargestSettingsFile);
    source.modelName = kwo_host::decodeSettings(source.block).modelName;
    source.staged = false;
    // A name the effect would not load is not staged either: it would not
    // even stay inside the staging folder.
    const bool loadable =
        source.modelName.size() <= kLongestModelName && isPlainFileName(source.modelName.c_str());
    if (!o.modelDir.empty() && loadable) {
        source.modelFile = findInFolder(pathFromUtf8(o.modelDir), source.modelName);
        source.stagedName = kwo_host::pathFromCodePage(source.modelName);
        source.staged = !source.modelFile.empty();
    }
    ModulePlace place;
    placeModule(place, module, source);
    const LoadedModule loaded = loadModule(place.module);
    const kwo::Effect effect = newInstance(*loaded.module);
    std::vector<std::string> boxes;
    {
        kwo_host::MutedStandardOutput mute;
        effect.loadSettings(source.block.data(), static_cast<std::int32_t>(source.block.size()));
        boxes = kwo_host::takeMessageBoxes();
    }
    const kwo_host::Settings saved = kwo_host::decodeSettings(savedSettings(effect));
    std::printf("enabled: %d\ncolor: %s\nmodel: %s\n", static_cast<int>(saved.enabled),
                colorText(saved.color).c_str(),
                utf8Of(kwo_host::pathFromCodePage(saved.modelName)).c_str());
    for (const std::string& box : boxes) {
        std::printf("the effect said: %s\n", box.c_str());
    }
    return 0;
}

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
    CLI::Option* color =
        cmd->add_option("--color", o.color, "Drawing colour 0xRRGGBB")->capture_default_str();
    cmd->add_option("--background", o.background, "Colour the framebuffer is cleared to")
        ->capture_default_str();
    cmd->add_flag("--accumulate", o.accumulate,
                  "Clear once and hand the same picture to every pass");
    cmd->add_option("--delay", o.delay, "GIF frame time in 1/100 s")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cmd->add_option("--out", o.out,
                    "Picture: FILE.gif, every frame, or FILE.png, the last "
                    "(default: the model's name .gif, unless --raw is given)");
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
    load->excludes(model)->excludes(color);
    kwo_host::addFenceOptions(*cmd, o.fence);
    return cmd;
}

} // namespace

int main(int argc, char** argv) {
    const kwo_host::Utf8Console console;
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    CLI::App app{"Plays the visualization host's part for the 3d.orx effect module"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "kwo-host " ORX_VERSION);
    // Options start with - on every system: on Windows too, /models/x.obj is a path.
    app.allow_windows_style_options(false);

    RenderOptions renderOptions;
    CLI::App* renderCommand = addRenderCommand(app, renderOptions);

    std::string checkModelPath;
    CLI::App* checkCommand =
        app.add_subcommand("check", "Read a model file as the effect does and summarise it");
    checkCommand->add_option("model", checkModelPath, "Model file")->required();

    SettingsOptions settingsOptions;
    CLI::App* settingsCommand = app.add_subcommand(
        "settings", "Restore a settings block file into an instance and show what it keeps");
    settingsCommand->add_option("file", settingsOptions.file, "Settings block file")->required();
    settingsCommand->add_option("--module", settingsOptions.module,
                                "Module file (default: 3d.orx next to kwo-host)");
    settingsCommand->add_option("--model-dir", settingsOptions.modelDir,
                                "Folder holding the model the block names (default: the "
                                "module's)");

    kwo_host::ImportCommand importOptions;
    CLI::App* importCommand = kwo_host::addImportCommand(app, importOptions);

#if defined(KWO_HOST_IMPORT)
    // kwo-host's own child, reading a foreign model for the import; hidden.
    std::string fencedFile;
    CLI::App* fencedRead = app.add_subcommand(kwo_host::kFencedReadCommand, "");
    fencedRead->add_option("file", fencedFile)->required();
    fencedRead->group("");
#endif

    try {
        const std::vector<std::string> arguments = kwo_host::utf8Arguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kUsage;
    }

    try {
#if defined(KWO_HOST_IMPORT)
        if (fencedRead->parsed()) {
            return kwo_host::runFencedRead(kwo_host::pathFromUtf8(fencedFile));
        }
#endif
        if (renderCommand->parsed()) {
            return render(renderOptions);
        }
        if (checkCommand->parsed()) {
            return check(checkModelPath);
        }
        if (importCommand->parsed()) {
            return kwo_host::runImport(importOptions, stopRequested);
        }
        return showSettings(settingsOptions);
    } catch (const Failure& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "kwo-host: %s\n", e.what());
        return kFailed;
    } catch (const Interrupted&) {
        std::fflush(stdout);
        std::fprintf(stderr, "\nkwo-host: interrupted\n");
        return kInterrupted;
    }
#if defined(KWO_HOST_IMPORT)
    catch (const kwo_import::ImportStopped&) {
        std::fflush(stdout);
        std::fprintf(stderr, "\nkwo-host: interrupted\n");
        return kInterrupted;
    }
#endif
    catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "kwo-host: %s\n", e.what());
        return kFailed;
    }
}
