/*
 * Turns the import command's options into a checked list of input and output pairs, then imports
 * the models one after another. runImport plans first: patterns are expanded, outputs named and
 * clashes refused, so a mistake in the arguments ends the command before anything is read. One
 * model and several take different paths for their messages and failures, but both go through
 * importFenced, which sets the budget and supplies the callback that reads the source in a child
 * process. The stop flag travels down by reference and is polled by the progress objects and
 * between models. Without KWO_HOST_IMPORT the command is still registered, but running it throws.
 */
#include "import_command.hpp"

#include "console.hpp"
#include "files/path_text.hpp"

#include <algorithm>
#include <array>

#include <CLI/CLI.hpp>

#include <stdexcept>

#if defined(KWO_HOST_IMPORT)
#include "console.hpp"
#include "fenced_read.hpp"
#include "files/code_page.hpp"
#include "import/count_text.hpp"
#include "import/model_import.hpp"
#include "import/report_text.hpp"
#include "import/source_scene.hpp"
#include "progress_bar.hpp"
#include "reader_fence.hpp"
#include "session.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>
#endif

namespace kwo_host {

namespace fs = std::filesystem;

using kwo_files::lowerExtension;
using kwo_files::utf8Of;

// A const pointer at namespace scope is local to its file by default; the extern declaration in
// the header, included above, is what lets other files link to this one.
const char* const kImportMissing = "the model import is not available in this kwo-host (it is "
                                   "built without assimp and meshoptimizer)";

#if defined(KWO_HOST_IMPORT)

// The effect's own .asc is ruled out before canImport is asked, so it does not count as foreign
// even if the import can read it.
bool isForeignModel(const fs::path& file) {
    return lowerExtension(file) != ".asc" && kwo_import::canImport(file);
}

namespace {

// One progress bar per stage, on standard error when it is a terminal.
class BarProgress : public kwo_import::ImportProgress {
  public:
    // Keeps a reference, not a copy: the flag may change at any moment during the import, and it
    // must outlive this object.
    explicit BarProgress(const volatile std::sig_atomic_t& stop) : stop_(stop) {}
    void begin(const char* stage, long total) override {
        // The assignment below would otherwise build the new bar while the old one still exists,
        // and destroy the old one only afterwards.
        bar_.reset(); // ends the last stage's line first
        bar_ = std::make_unique<ProgressBar>(stage, total);
    }
    void advance(long done) override {
        // Progress told before the first begin has no bar to go to and is dropped.
        if (bar_) {
            bar_->update(done);
        }
    }
    bool stopRequested() override { return stop_ != 0; }

  private:
    const volatile std::sig_atomic_t& stop_;
    std::unique_ptr<ProgressBar> bar_;
};

// The longest name the bar over several models shows whole, in characters.
constexpr std::size_t kShownName = 24;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), and cuts just before the lead
// byte of the 25th. A name of 24 characters comes back whole; one of 25 becomes its first 24 and
// an ellipsis. Cutting by bytes could split a character in two.
std::string shortName(const std::string& name) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size(); ++at) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80 && characters++ == kShownName) {
            return name.substr(0, at) + "…";
        }
    }
    return name;
}

// One bar over several models, on one line: the models done, the one under
// way and its stage.
class BatchProgress : public kwo_import::ImportProgress {
  public:
    BatchProgress(std::size_t count, const volatile std::sig_atomic_t& stop)
        : count_(count), stop_(stop) {}
    // Has to run before the model's first begin, which puts the text kept in model_ in front of
    // each stage. With one of five models behind it, the line starts "1/5 done, " and the short
    // name.
    void startModel(std::size_t done, const std::string& name) {
        model_ = std::to_string(done) + "/" + std::to_string(count_) + " done, " + shortName(name);
        bar_.restart(model_ + ": starting", 1);
    }
    void begin(const char* stage, long total) override {
        bar_.restart(model_ + ": " + stage, total);
    }
    void advance(long done) override { bar_.update(done); }
    bool stopRequested() override { return stop_ != 0; }

  private:
    std::size_t count_;
    const volatile std::sig_atomic_t& stop_;
    std::string model_;
    ProgressBar bar_{"", 1, 20};
};

using kwo_import::counted;

void printDescription(const fs::path& input, const kwo_import::ImportReport& report) {
    for (const std::string& line : kwo_import::describeImport(utf8Of(input.filename()), report)) {
        printLine(line);
    }
}

void printWritten(const fs::path& output, const kwo_import::ImportReport& report) {
    printLine("wrote " + utf8Of(output) + ": " + counted(report.meshes, "mesh", "meshes") + ", " +
              counted(report.vertices, "vertex", "vertices") + ", " +
              counted(report.faces, "face", "faces"));
}

// Compares the files themselves, not their spelling, so a link to the input or another path to it
// is caught too. When the comparison fails, as it does for an output that does not exist yet,
// equivalent returns false and the pair passes.
void requireDistinctFiles(const fs::path& input, const fs::path& output) {
    std::error_code error;
    if (fs::equivalent(input, output, error)) {
        throw kwo_import::ImportFailure("the output " + utf8Of(output) +
                                        " is the input itself; name another file with -o");
    }
}

// The whole import, its read fenced in a child process, all of it within
// one budget.
kwo_import::ImportReport importFenced(const fs::path& input, const fs::path& output,
                                      kwo_import::ImportOptions options, const FenceOptions& fence,
                                      const volatile std::sig_atomic_t& stop,
                                      kwo_import::ImportProgress& progress) {
    // Worked out once and used twice, for the import's own steps through options.budget and for
    // the child that reads, so both are held to the same limits.
    const FenceLimits limits = importBudget(input, {fence.memory, fence.timeout});
    options.budget = limits;
    if (fence.verbose && isForeignModel(input)) {
        printMessage(readerFenceText());
    }
    // The callback holds the limits and the stop flag by reference, so it may only be called while
    // this function is running.
    return kwo_import::importModel(input, output, options, progress,
                                   [&](const fs::path& file, kwo_import::ImportProgress& reading) {
                                       // What the parent can tell at once, it tells without a
                                       // child.
                                       if (!kwo_import::canImport(file) ||
                                           !fs::is_regular_file(file)) {
                                           return kwo_import::readSourceRecords(file, reading);
                                       }
                                       // The child gets the stop flag itself besides the progress
                                       // object, as the wait for it happens here in the parent.
                                       return readFenced(file, limits, stop, reading);
                                   });
}

// "1920x1080" as a frame to fit to; nothing for text that is not one.
std::optional<kwo_import::FitFrame> fitFrameOf(const std::string& text) {
    int width = 0;
    int height = 0;
    char x = 0;
    char rest = 0;
    // Exactly three conversions must succeed. "1920x1080" gives three; "1920x1080p" gives four, as
    // the last %c takes the p, and is refused. The width of five digits keeps the numbers within
    // an int: "123456x100" reads 12345, takes 6 as the separator and then fails at the x, with
    // two.
    if (std::sscanf(text.c_str(), "%5d%c%5d%c", &width, &x, &height, &rest) != 3 ||
        (x != 'x' && x != 'X')) {
        return std::nullopt;
    }
    // Both ends of the range are allowed.
    const auto within = [](int side) {
        return side >= kwo_import::kSmallestFitSide && side <= kwo_import::kLargestFitSide;
    };
    if (!within(width) || !within(height)) {
        return std::nullopt;
    }
    kwo_import::FitFrame frame;
    frame.width = width;
    frame.height = height;
    return frame;
}

// Options that were not given are left alone, so the defaults of ImportOptions hold for them.
kwo_import::ImportOptions optionsOf(const ImportCommand& command) {
    kwo_import::ImportOptions options;
    options.fit = !command.noFit;
    if (!command.fit.empty()) {
        // Dereferencing an empty optional is undefined, so a command filled in by anything but the
        // parser must hold text that fitFrameOf accepts.
        options.frame = *fitFrameOf(command.fit); // checked when parsed
    }
    // Zero stands for an option not given; the parser refuses a typed 0.
    if (command.faces > 0) {
        options.faces = command.faces;
    }
    if (!command.up.empty()) {
        options.up = kwo_import::upAxisNamed(command.up);
    }
    return options;
}

// One model to import: where it comes from, where it goes, and why the name
// it goes by is not the model's own, when it is not.
struct ImportJob {
    fs::path input;
    fs::path output;
    std::string renamed;
};

// Only * and ? make a pattern; brackets and braces are ordinary characters of a name.
bool isPattern(const std::string& input) {
    return input.find_first_of("*?") != std::string::npos;
}

// Letter case counts in names where the system's file names have it.
std::string nameToMatch(const std::string& name) {
#if defined(_WIN32)
    // The pattern and each file name both pass through here, so the two sides are folded alike
    // before they are compared.
    return kwo_files::upperCase1252(name);
#else
    return name;
#endif
}

// The files of the pattern's folder that its last part matches, in byte order.
std::vector<fs::path> filesMatching(const std::string& pattern) {
    const fs::path given = kwo_files::pathFromUtf8(pattern);
    // A bare "*.obj" has no parent path, so the current folder is searched. Only the last part is
    // matched; a * in the folder part is taken literally.
    const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
    const std::string wanted = nameToMatch(utf8Of(given.filename()));
    std::vector<fs::path> found;
    std::error_code error;
    // A folder that cannot be opened gives an empty range instead of an exception, and the caller
    // then reports that no file matches.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = utf8Of(entry.path().filename());
        if (entry.is_regular_file(error) && kwo_files::matchesPattern(nameToMatch(name), wanted)) {
            found.push_back(given.has_parent_path() ? folder / entry.path().filename()
                                                    : entry.path().filename());
        }
    }
    // Directory iteration has no set order; sorting makes the order of imports, and of their
    // messages, the same on each run.
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return utf8Of(a) < utf8Of(b); });
    return found;
}

// The inputs, each pattern that names no file itself replaced by the files
// it matches; one that matches none is refused.
std::vector<fs::path> expandInputs(const std::vector<std::string>& inputs) {
    std::vector<fs::path> files;
    for (const std::string& input : inputs) {
        std::error_code error;
        const fs::path given = kwo_files::pathFromUtf8(input);
        // A file whose real name holds a * or ? is taken as itself. An input that is no pattern
        // passes even if it does not exist; the import reports that later.
        if (!isPattern(input) || fs::exists(given, error)) {
            files.push_back(given);
            continue;
        }
        const std::vector<fs::path> matched = filesMatching(input);
        if (matched.empty()) {
            throw Failure("no file matches " + input + "; nothing was imported");
        }
        // Duplicates stay in the list: "cube.obj *.obj" can name cube.obj twice.
        // requireOneOutputEach refuses them, since both would write the same output.
        files.insert(files.end(), matched.begin(), matched.end());
    }
    return files;
}

// The folder must exist already; it is not created here. The message tells a path that is there
// but is no folder from one that cannot be found or reached.
void requireFolder(const std::string& folder) {
    std::error_code error;
    const fs::path path = kwo_files::pathFromUtf8(folder);
    if (!fs::is_directory(path, error)) {
        throw Failure(
            "cannot write into " + folder + ": " +
            (fs::exists(path, error) ? std::string("it is not a folder") : openFailure(path)));
    }
}

// An output named with -o: the host must be able to open it.
ImportJob namedJob(const fs::path& input, const std::string& output) {
    const fs::path path = kwo_files::pathFromUtf8(output);
    // Only the last part of the path is tested, not the folders before it. A name the user chose
    // is refused with a suggestion, where namedForHost picks a fitting name by itself and keeps a
    // note of it.
    const std::optional<kwo_files::UnfitName> unfit =
        kwo_files::unfitName(utf8Of(path.filename()), kwo_files::hostCodePage());
    if (unfit) {
        throw Failure("cannot write " + output + ", a name the host cannot open: " + unfit->why +
                      "; name it " + unfit->fitting);
    }
    return {input, path, ""};
}

// An output the import names itself, in `folder` (empty for the current one).
ImportJob namedForHost(const fs::path& input, const fs::path& folder) {
    const std::string source = utf8Of(input.filename());
    const unsigned codePage = kwo_files::hostCodePage();
    // Joining an empty folder with a name gives the bare name, which is relative to the current
    // folder.
    return {input, folder / kwo_files::pathFromUtf8(kwo_files::importedName(source, codePage)),
            kwo_files::renamedNote(source, codePage)};
}

// Two inputs may not write one file: the effect's folder on Windows knows
// no letter case.
void requireOneOutputEach(const std::vector<ImportJob>& jobs) {
    // Points into `jobs`, which stays unchanged while the map is in use.
    std::map<std::string, const ImportJob*> writers;
    for (const ImportJob& job : jobs) {
        // Normalizing is done on the text alone, so "out/./a.asc" and "out/a.asc" share a key but
        // links are not followed. The case folding applies on every system: Cube.obj and cube.stl
        // clash on Linux too.
        const std::string key = kwo_files::upperCase1252(utf8Of(job.output.lexically_normal()));
        // emplace leaves an existing entry as it is, so on a clash `at` is the earlier job and the
        // message can name both inputs.
        const auto [at, added] = writers.emplace(key, &job);
        if (!added) {
            throw Failure("cannot import " + utf8Of(at->second->input) + " and " +
                          utf8Of(job.input) + " together: both would be written as " +
                          utf8Of(job.output) + "; import one of them with -o");
        }
    }
}

// Every input with its output, checked before any import starts.
std::vector<ImportJob> planImports(const ImportCommand& command) {
    const std::vector<fs::path> inputs = expandInputs(command.inputs);
    // The parser has made a similar check, but on the inputs as typed. A single "*.obj" passes
    // there and may have become three files here.
    if (!command.output.empty() && inputs.size() > 1) {
        throw Failure("-o names one output, and the inputs are " + std::to_string(inputs.size()) +
                      " files; give --out-dir for several");
    }
    if (!command.outDir.empty()) {
        requireFolder(command.outDir);
    }
    std::vector<ImportJob> jobs;
    for (const fs::path& input : inputs) {
        jobs.push_back(command.output.empty()
                           ? namedForHost(input, kwo_files::pathFromUtf8(command.outDir))
                           : namedJob(input, command.output));
        requireDistinctFiles(input, jobs.back().output);
    }
    requireOneOutputEach(jobs);
    return jobs;
}

void noteRenamed(const ImportJob& job) {
    if (!job.renamed.empty()) {
        printMessage("note: " + job.renamed);
    }
}

int importOne(const ImportJob& job, const kwo_import::ImportOptions& options,
              const FenceOptions& fence, const volatile std::sig_atomic_t& stop) {
    kwo_import::ImportReport report;
    {
        // The inner block destroys the bar before anything is printed, so the report does not land
        // on the bar's line.
        BarProgress progress(stop);
        report = importFenced(job.input, job.output, options, fence, stop, progress);
    }
    printDescription(job.input, report);
    printWritten(job.output, report);
    noteRenamed(job);
    if (lowerExtension(job.output) != ".asc") {
        printMessage("note: the effect's panel lists only .asc files");
    }
    // There is no failing status to return: a failure leaves as an exception, and the program's
    // top level turns it into a message and a status.
    return 0;
}

// "2 imported, 1 failed: bad.obj"; the names of at most ten.
std::string summary(std::size_t imported, const std::vector<std::string>& failed) {
    std::string said = std::to_string(imported) + " imported";
    if (failed.empty()) {
        return said;
    }
    said += ", " + std::to_string(failed.size()) + " failed: ";
    constexpr std::size_t kMostNamed = 10;
    // With twelve failures, the first ten are named and " and 2 more" follows.
    for (std::size_t i = 0; i < failed.size() && i < kMostNamed; ++i) {
        said += (i == 0 ? "" : ", ") + failed[i];
    }
    if (failed.size() > kMostNamed) {
        said += " and " + std::to_string(failed.size() - kMostNamed) + " more";
    }
    return said;
}

// Models that failed count among the others, as `imported` holds only those written.
std::string stoppedAfter(std::size_t imported, std::size_t count) {
    return std::to_string(imported) + " of " + std::to_string(count) +
           " imported, none of the others written";
}

// Each model on its own: one that fails is told of and the next one goes on.
int importEach(const std::vector<ImportJob>& jobs, const kwo_import::ImportOptions& options,
               const FenceOptions& fence, const volatile std::sig_atomic_t& stop) {
    std::size_t imported = 0;
    std::vector<std::string> failed;
    // One object serves the whole loop, so that all models share a single line.
    BatchProgress progress(jobs.size(), stop);
    for (const ImportJob& job : jobs) {
        // Catches a stop that came between two models; one that comes within a model arrives as
        // ImportStopped below.
        if (stop != 0) {
            throw Interrupted{stoppedAfter(imported, jobs.size())};
        }
        // Failed models count as done here, or the number would stand still after a failure.
        progress.startModel(imported + failed.size(), utf8Of(job.input.filename()));
        try {
            // The import is an argument of the call, so it has finished before a line is printed;
            // if it throws, nothing is said to be written.
            printWritten(job.output,
                         importFenced(job.input, job.output, options, fence, stop, progress));
            noteRenamed(job);
            ++imported;
        } catch (const kwo_import::ImportStopped&) {
            // A stop ends the whole batch, where a failure only ends its model. Thrown from inside
            // a handler, this is not taken by the handler that follows.
            throw Interrupted{stoppedAfter(imported, jobs.size())};
        } catch (const std::exception& e) {
            printMessage(e.what());
            // Keeps the path as given, not just the file name, so that files of one name in
            // different folders can be told apart in the summary.
            failed.push_back(utf8Of(job.input));
        }
    }
    if (failed.empty()) {
        printLine(summary(imported, failed));
        return 0;
    }
    printMessage(summary(imported, failed));
    return 1;
}

} // namespace

void addFenceOptions(CLI::App& cmd, FenceOptions& options) {
    cmd.add_option("--memory", options.memory,
                   "Most memory the import of a foreign model may take, its reader and its steps "
                   "each, as 512M or 4G (default: " +
                       defaultMemoryRule() + ")")
        ->check(
            [](const std::string& text) {
                // CLI11 takes an empty string as accepted and any other as the error to show. Text
                // that is no size and a size below 64 << 20, or 67108864 bytes, get the same
                // message.
                const std::optional<unsigned long long> bytes = parseMemory(text);
                return bytes && *bytes >= (64ull << 20)
                           ? std::string()
                           : std::string("give a size of at least 64M, as 512M or 4G");
            },
            "SIZE");
    // The range refuses a typed 0, so a timeout of zero in FenceOptions still means that none was
    // given.
    cmd.add_option("--timeout", options.timeout,
                   "Most seconds the import of a foreign model may take, all of it (default: " +
                       std::to_string(static_cast<int>(kDefaultSeconds)) + ")")
        ->check(CLI::Range(0.1, 1e6));
    cmd.add_flag("--verbose", options.verbose,
                 "Say what fences the reader of a foreign model (Landlock, seccomp, the job)");
}

// The options are bound to the fields of `command` by reference and the callback holds it too, so
// it must outlive the parsing.
CLI::App* addImportCommand(CLI::App& app, ImportCommand& command) {
    CLI::App* cmd = app.add_subcommand(
        "import", "Make model files the effect reads from OBJ, STL, PLY, glTF/GLB, Collada, "
                  "3DS, FBX, OFF or any other format assimp reads");
    cmd->add_option("input", command.inputs,
                    "Model files to import; a pattern such as *.obj is matched here")
        ->required();
    // Kept in a variable so that --out-dir can exclude it: a command names one output or a folder,
    // not both.
    CLI::Option* output =
        cmd->add_option("-o,--output", command.output,
                        "Model file to write, for one input (default: the input's name with "
                        ".asc, in the current folder)");
    cmd->add_option("--out-dir", command.outDir,
                    "Folder to write the model files into, each named after its input")
        ->excludes(output);
    // Starts at 1 because 0 in the command means every face.
    cmd->add_option("--faces", command.faces,
                    "Simplify to at most N faces (default: keep every face)")
        ->check(CLI::Range(1LL, kwo_import::kMostFaces));
    CLI::Option* noFit =
        cmd->add_flag("--no-fit", command.noFit,
                      "Keep the model's own size and place instead of fitting it to a frame");
    cmd->add_option("--fit", command.fit,
                    "Fit the model to a frame of this size, as WIDTHxHEIGHT: the size of the "
                    "host's window (default: 640x480)")
        ->check(
            [](const std::string& text) {
                return fitFrameOf(text)
                           ? std::string()
                           : "give the frame as WIDTHxHEIGHT, each from " +
                                 std::to_string(kwo_import::kSmallestFitSide) + " to " +
                                 std::to_string(kwo_import::kLargestFitSide) + ", as 1920x1080";
            },
            "WxH")
        ->excludes(noFit);
    cmd->add_option("--up", command.up,
                    "The model's up axis, when the guess from its format is wrong")
        ->check(CLI::IsMember({"x", "y", "z"}));
    addFenceOptions(*cmd, command.fence);
    // Runs once the subcommand is parsed, when both the output and the inputs are known. A
    // ValidationError is a ParseError, so this mistake ends with the usage status 2, whereas the
    // check in planImports ends with 1.
    cmd->parse_complete_callback([&command] {
        if (!command.output.empty() && command.inputs.size() > 1) {
            throw CLI::ValidationError("-o", "names the output of one input; give --out-dir "
                                             "for several");
        }
    });
    return cmd;
}

int runImport(const ImportCommand& command, const volatile std::sig_atomic_t& stop) {
    const std::vector<ImportJob> jobs = planImports(command);
    const kwo_import::ImportOptions options = optionsOf(command);
    // Chosen by the files found, not the arguments typed: a pattern that matches one file gets the
    // full description. The list is not empty, since an input is required and a pattern without a
    // match throws.
    return jobs.size() == 1 ? importOne(jobs.front(), options, command.fence, stop)
                            : importEach(jobs, options, command.fence, stop);
}

// Goes around planImports, as there is one model and no choice of output. The name may differ from
// the model's own when the host could not open that, so callers must use the returned path and not
// build it themselves.
fs::path importInto(const fs::path& model, const fs::path& folder, int width, int height,
                    const FenceOptions& fence, const volatile std::sig_atomic_t& stop) {
    const ImportJob job = namedForHost(model, folder);
    kwo_import::ImportOptions options;
    // Taken as they come, without the range that fitFrameOf keeps for --fit.
    options.frame.width = width;
    options.frame.height = height;
    kwo_import::ImportReport report;
    {
        BarProgress progress(stop);
        report = importFenced(job.input, job.output, options, fence, stop, progress);
    }
    printDescription(job.input, report);
    noteRenamed(job);
    return job.output;
}

#else

CLI::App* addImportCommand(CLI::App& app, ImportCommand& command) {
    CLI::App* cmd = app.add_subcommand("import", "Not available: this kwo-host is built without "
                                                 "the model import");
    // Not marked as required, so a bare "import" also gets as far as runImport and its
    // explanation.
    cmd->add_option("input", command.inputs, "Model files to import");
    // Lets options unknown to this build, such as --faces, through the parser; otherwise the user
    // would see a usage error instead of the reason the import is missing.
    cmd->allow_extras();
    return cmd;
}

// The values are taken without the checks of the full build, though --timeout must still be a
// number to fit its field.
void addFenceOptions(CLI::App& cmd, FenceOptions& options) {
    cmd.add_option("--memory", options.memory, "Not available without the model import");
    cmd.add_option("--timeout", options.timeout, "Not available without the model import");
    cmd.add_flag("--verbose", options.verbose, "Not available without the model import");
}

int runImport(const ImportCommand&, const volatile std::sig_atomic_t&) {
    // Reaches the handler for std::exception at the program's top level, which prints it as one
    // line and returns status 1.
    throw std::runtime_error(std::string("cannot import: ") + kImportMissing);
}

bool isForeignModel(const fs::path& file) {
    // Entries must be in lower case with their dot, to match what lowerExtension returns.
    static constexpr std::array<const char*, 12> kCommon = {".obj", ".stl",   ".ply", ".gltf",
                                                            ".glb", ".dae",   ".3ds", ".fbx",
                                                            ".off", ".blend", ".3mf", ".x"};
    const std::string extension = lowerExtension(file);
    // `extension` is a std::string, so the search compares text and not pointers.
    return std::find(kCommon.begin(), kCommon.end(), extension) != kCommon.end();
}

#endif

} // namespace kwo_host
