#include "import_command.hpp"

#include "console.hpp"
#include "files/path_text.hpp"

#include <algorithm>
#include <array>

#include <CLI/CLI.hpp>

#include <stdexcept>

#if defined(KWO_HOST_IMPORT)
#include "fenced_read.hpp"
#include "import/count_text.hpp"
#include "import/model_import.hpp"
#include "import/report_text.hpp"
#include "import/source_scene.hpp"
#include "progress_bar.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>
#endif

namespace kwo_host {

namespace fs = std::filesystem;

using kwo_files::lowerExtension;

const char* const kImportMissing = "the model import is not available in this kwo-host (it is "
                                   "built without assimp and meshoptimizer)";

#if defined(KWO_HOST_IMPORT)

bool isForeignModel(const fs::path& file) {
    return lowerExtension(file) != ".asc" && kwo_import::canImport(file);
}

namespace {

// One progress bar per stage, on standard error when it is a terminal.
class BarProgress : public kwo_import::ImportProgress {
  public:
    explicit BarProgress(const volatile std::sig_atomic_t& stop) : stop_(stop) {}
    void begin(const char* stage, long total) override {
        bar_.reset(); // ends the last stage's line first
        bar_ = std::make_unique<ProgressBar>(stage, total);
    }
    void advance(long done) override {
        if (bar_) {
            bar_->update(done);
        }
    }
    bool stopRequested() override { return stop_ != 0; }

  private:
    const volatile std::sig_atomic_t& stop_;
    std::unique_ptr<ProgressBar> bar_;
};

using kwo_import::counted;

void printDescription(const fs::path& input, const kwo_import::ImportReport& report) {
    for (const std::string& line :
         kwo_import::describeImport(kwo_files::utf8Of(input.filename()), report)) {
        printLine(stdout, line);
    }
}

void requireDistinctFiles(const fs::path& input, const fs::path& output) {
    std::error_code error;
    if (fs::equivalent(input, output, error)) {
        throw kwo_import::ImportFailure("the output " + kwo_files::utf8Of(output) +
                                        " is the input itself; name another file with -o");
    }
}

// The whole import, its read fenced in a child process, all of it within
// one budget.
kwo_import::ImportReport importFenced(const fs::path& input, const fs::path& output,
                                      kwo_import::ImportOptions options, const FenceOptions& fence,
                                      const volatile std::sig_atomic_t& stop) {
    BarProgress progress(stop);
    const FenceLimits limits = importBudget(input, {fence.memory, fence.timeout});
    options.budget = limits;
    return kwo_import::importModel(input, output, options, progress,
                                   [&](const fs::path& file, kwo_import::ImportProgress& reading) {
                                       // What the parent can tell at once, it tells without a
                                       // child.
                                       if (!kwo_import::canImport(file) ||
                                           !fs::is_regular_file(file)) {
                                           return kwo_import::readSourceRecords(file, reading);
                                       }
                                       return readFenced(file, limits, stop, reading);
                                   });
}

kwo_import::ImportOptions optionsOf(const ImportCommand& command) {
    kwo_import::ImportOptions options;
    options.fit = !command.noFit;
    if (command.faces > 0) {
        options.faces = command.faces;
    }
    if (!command.up.empty()) {
        options.up = kwo_import::upAxisNamed(command.up);
    }
    return options;
}

} // namespace

void addFenceOptions(CLI::App& cmd, FenceOptions& options) {
    cmd.add_option("--memory", options.memory,
                   "Most memory the import of a foreign model may take, its reader and its steps "
                   "each, as 512M or 4G (default: " +
                       defaultMemoryRule() + ")")
        ->check(
            [](const std::string& text) {
                const std::optional<unsigned long long> bytes = parseMemory(text);
                return bytes && *bytes >= (64ull << 20)
                           ? std::string()
                           : std::string("give a size of at least 64M, as 512M or 4G");
            },
            "SIZE");
    cmd.add_option("--timeout", options.timeout,
                   "Most seconds the import of a foreign model may take, all of it (default: " +
                       std::to_string(static_cast<int>(kDefaultSeconds)) + ")")
        ->check(CLI::Range(0.1, 1e6));
}

CLI::App* addImportCommand(CLI::App& app, ImportCommand& command) {
    CLI::App* cmd = app.add_subcommand(
        "import", "Make a model file the effect reads from OBJ, STL, PLY, glTF/GLB, Collada, "
                  "3DS, FBX, OFF or any other format assimp reads");
    cmd->add_option("input", command.input, "Model file to import")->required();
    cmd->add_option("-o,--output", command.output,
                    "Model file to write (default: the input's name with .asc, in the current "
                    "folder)");
    cmd->add_option("--faces", command.faces,
                    "Simplify to at most N faces (default: keep every face)")
        ->check(CLI::Range(1LL, kwo_import::kMostFaces));
    cmd->add_flag("--no-fit", command.noFit,
                  "Keep the model's own size and place instead of fitting it to a 640x480 frame");
    cmd->add_option("--up", command.up,
                    "The model's up axis, when the guess from its format is wrong")
        ->check(CLI::IsMember({"x", "y", "z"}));
    addFenceOptions(*cmd, command.fence);
    return cmd;
}

int runImport(const ImportCommand& command, const volatile std::sig_atomic_t& stop) {
    const fs::path input = kwo_files::pathFromUtf8(command.input);
    const fs::path output = command.output.empty() ? fs::path(input.stem()) += ".asc"
                                                   : kwo_files::pathFromUtf8(command.output);
    requireDistinctFiles(input, output);
    const kwo_import::ImportReport report =
        importFenced(input, output, optionsOf(command), command.fence, stop);
    printDescription(input, report);
    printLine(stdout, "wrote " + kwo_files::utf8Of(output) + ": " +
                          counted(report.meshes, "mesh", "meshes") + ", " +
                          counted(report.vertices, "vertex", "vertices") + ", " +
                          counted(report.faces, "face", "faces"));
    if (lowerExtension(output) != ".asc") {
        printMessage("note: the effect's panel lists only .asc files");
    }
    return 0;
}

fs::path importInto(const fs::path& model, const fs::path& folder, const FenceOptions& fence,
                    const volatile std::sig_atomic_t& stop) {
    const fs::path output = folder / (fs::path(model.stem()) += ".asc");
    const kwo_import::ImportReport report = importFenced(model, output, {}, fence, stop);
    printDescription(model, report);
    return output;
}

#else

CLI::App* addImportCommand(CLI::App& app, ImportCommand& command) {
    CLI::App* cmd = app.add_subcommand("import", "Not available: this kwo-host is built without "
                                                 "the model import");
    cmd->add_option("input", command.input, "Model file to import");
    cmd->allow_extras();
    return cmd;
}

void addFenceOptions(CLI::App& cmd, FenceOptions& options) {
    cmd.add_option("--memory", options.memory, "Not available without the model import");
    cmd.add_option("--timeout", options.timeout, "Not available without the model import");
}

int runImport(const ImportCommand&, const volatile std::sig_atomic_t&) {
    throw std::runtime_error(std::string("cannot import: ") + kImportMissing);
}

bool isForeignModel(const fs::path& file) {
    static constexpr std::array<const char*, 12> kCommon = {".obj", ".stl",   ".ply", ".gltf",
                                                            ".glb", ".dae",   ".3ds", ".fbx",
                                                            ".off", ".blend", ".3mf", ".x"};
    const std::string extension = lowerExtension(file);
    return std::find(kCommon.begin(), kCommon.end(), extension) != kCommon.end();
}

#endif

} // namespace kwo_host
