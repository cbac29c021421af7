/*
 * Works out the memory and the time that one import may use. importBudget brings the parts
 * together: a memory given as text goes through parseMemory, otherwise inputBytes and
 * physicalMemory feed defaultMemory, which writes the amount and a note saying how it came about.
 * For a glTF, inputBytes lists the files nearby first and then looks for their names in the
 * model's text, with no parsing of its JSON. The clock is started last, once the files have been
 * measured.
 */
#include "fence_limits.hpp"

#include "files/path_text.hpp"
#include "import/confined_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/sysinfo.h>
#endif

namespace fs = std::filesystem;

namespace kwo_host {

namespace {

constexpr char kMoreMemory[] = "give it more with --memory";

// How far inputBytes looks for companions: a glTF's text names them (a
// larger one holds its buffers inside); a folder of many files is not
// walked whole.
constexpr unsigned long long kMostTextRead = 16u << 20;
// Counts every entry visited, folders and skipped files too, not just the files kept.
constexpr int kMostEntries = 4096;
// Entries beside the model have depth 0, so a/b/mesh.bin (depth 2) is still seen, but a folder at
// depth 2 is not entered.
constexpr int kFolderDepth = 2;

// A companion is named by its file name, maybe under a folder, in quotes.
bool endsName(char c) {
    // Without the cast, the bytes of UTF-8 letters are negative where char is signed and would
    // split a name as if they were control characters.
    return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == '/' || c == '\\' ||
           c == '<' || c == '>' || c == '#' || c == '?' || c == '=';
}

// The regular files beside the model and below, by name in lower case (a
// name matches as Windows would open it), but the model itself.
std::unordered_map<std::string, unsigned long long> filesBeside(const fs::path& model) {
    std::unordered_map<std::string, unsigned long long> sizes;
    std::error_code error;
    // A bare file name has an empty parent path, which cannot be opened as a folder.
    const fs::path folder = model.has_parent_path() ? model.parent_path() : fs::path(".");
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied,
                                             error);
    int seen = 0;
    // A failed step ends the walk without throwing, and the sizes gathered so far still count.
    for (; !error && entries != fs::recursive_directory_iterator() && seen < kMostEntries;
         entries.increment(error), ++seen) {
        if (entries.depth() >= kFolderDepth) {
            // Acts on the next increment only, so it has to be called again for each entry this
            // deep.
            entries.disable_recursion_pending();
        }
        const fs::directory_entry& entry = *entries;
        std::error_code ignored;
        // equivalent compares the files themselves, not the spelling of their paths. The model
        // must stay out, since inputBytes has already counted it.
        if (!entry.is_regular_file(ignored) || fs::equivalent(entry.path(), model, ignored)) {
            continue;
        }
        const unsigned long long size = entry.file_size(ignored);
        if (!ignored) {
            // Files in different folders can share a key, which starts at 0: with a/mesh.bin of 10
            // bytes and b/mesh.bin of 30, 30 is kept, so the estimate errs upwards.
            unsigned long long& kept =
                sizes[kwo_files::lowerCase(kwo_files::utf8Of(entry.path().filename()))];
            kept = std::max(kept, size);
        }
    }
    return sizes;
}

// The bytes of the files of `sizes` whose names the text holds, each once.
unsigned long long namedBytes(const std::string& text,
                              std::unordered_map<std::string, unsigned long long>& sizes) {
    unsigned long long bytes = 0;
    std::string word;
    // Runs one step past the end, so that a word the text ends with is looked up too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsName(text[i])) {
            word += text[i];
            continue;
        }
        if (!word.empty()) {
            // A glTF writes its URIs percent-encoded: my%20mesh.bin stands for the file "my
            // mesh.bin". Lower case comes after decoding, to match the keys of filesBeside.
            const std::string name = kwo_files::lowerCase(
                word.find('%') == std::string::npos ? word : kwo_import::percentDecoded(word));
            if (const auto found = sizes.find(name); found != sizes.end()) {
                bytes += found->second;
                // Takes the entry out of the caller's map, so a second mention of the same name
                // adds nothing.
                sizes.erase(found);
            }
            word.clear();
        }
    }
    return bytes;
}

// Names that stand after the first kMostTextRead bytes are not found.
std::string startOf(const fs::path& file, unsigned long long size) {
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(std::min(size, kMostTextRead)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the text to what was really read; a file that cannot be opened gives an empty one.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

} // namespace

// Only a glTF keeps its data in other files (its buffers); an OBJ's
// materials, a Collada's or a 3DS's images are small or not read.
unsigned long long inputBytes(const fs::path& model) {
    std::error_code error;
    const unsigned long long own = fs::file_size(model, error);
    // With 0 for an unreadable size, defaultMemory still grants kBaseMemory.
    if (error) {
        return 0;
    }
    if (kwo_files::lowerExtension(model) != ".gltf") {
        return own;
    }
    std::unordered_map<std::string, unsigned long long> beside = filesBeside(model);
    return beside.empty() ? own : own + namedBytes(startOf(model, own), beside);
}

unsigned long long physicalMemory() {
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    // The system call fails unless the structure's size is filled in first.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#else
    struct sysinfo info {};
    // totalram is counted in blocks of mem_unit bytes; it is widened before the product, which
    // could overflow a 32-bit long.
    return sysinfo(&info) == 0 ? static_cast<unsigned long long>(info.totalram) * info.mem_unit : 0;
#endif
}

// For 100 MiB of input the rule gives 512 + 16 * 100 = 2112 MiB. A machine of 4 GiB holds that to
// 2048 MiB, and a 32-bit program then to 1536 MiB.
FenceLimits defaultMemory(unsigned long long inputBytes, unsigned long long physical,
                          bool sixtyFourBit) {
    FenceLimits limits;
    const unsigned long long most = std::numeric_limits<unsigned long long>::max();
    // Tested by division before multiplying, because the product itself could wrap round to a
    // small budget.
    limits.memoryBytes = inputBytes > (most - kBaseMemory) / kMemoryPerInputByte
                             ? most
                             : kBaseMemory + kMemoryPerInputByte * inputBytes;
    std::string held;
    if (physical > 0 && limits.memoryBytes > physical / 2) {
        limits.memoryBytes = physical / 2;
        held = ", held to half of this machine's " + kwo_import::memoryText(physical);
    }
    // Comes after the machine's cap and replaces its text, so the note names the limit that
    // finally applies.
    if (!sixtyFourBit && limits.memoryBytes > kMost32BitMemory) {
        limits.memoryBytes = kMost32BitMemory;
        held = ", held to the " + kwo_import::memoryText(kMost32BitMemory) +
               " a 32-bit kwo-host can use";
    }
    const std::string size = inputBytes < 1000 ? std::to_string(inputBytes) + "-byte"
                                               : kwo_import::fileSizeText(inputBytes);
    limits.memoryNote = "(the budget for a " + size + " file" + held + "; " + kMoreMemory + ")";
    return limits;
}

FenceLimits importBudget(const fs::path& model, const BudgetOptions& options) {
    FenceLimits limits;
    // A memory set outright is held neither to half of the machine's memory nor to the 32-bit cap.
    if (!options.memory.empty()) {
        limits.memoryBytes = parseMemory(options.memory).value_or(kBaseMemory);
        limits.memoryNote = std::string("(the budget --memory sets; ") + kMoreMemory + ")";
    } else {
        limits = defaultMemory(inputBytes(model), physicalMemory(), sizeof(void*) >= 8);
    }
    limits.timeNote = "(give it more with --timeout)";
    kwo_import::startClock(limits, options.seconds > 0 ? options.seconds : kDefaultSeconds);
    return limits;
}

std::string defaultMemoryRule() {
    std::string rule = kwo_import::memoryText(kBaseMemory) + " and " +
                       std::to_string(kMemoryPerInputByte) +
                       " bytes for each byte of the model and its companions, at most half of "
                       "this machine's memory";
    const unsigned long long physical = physicalMemory();
    if (physical > 0) {
        rule += " (" + kwo_import::memoryText(physical / 2) + ")";
    }
    if (sizeof(void*) < 8) {
        rule += " and " + kwo_import::memoryText(kMost32BitMemory);
    }
    return rule;
}

std::optional<unsigned long long> parseMemory(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Turns down text that starts with no number, and also zero, negative, infinite and NaN
    // values.
    if (end == text.c_str() || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    // strtod stops at the first character it cannot use, so the whole remainder has to be a unit:
    // "1.5G" gives 1.5 * 1073741824 = 1610612736, while "2GB" and "2 G" are refused.
    const std::string unit = end;
    double scale = 1;
    if (unit == "K" || unit == "k" || unit == "KiB") {
        scale = 1024.0;
    } else if (unit == "M" || unit == "m" || unit == "MiB") {
        scale = 1024.0 * 1024.0;
    } else if (unit == "G" || unit == "g" || unit == "GiB") {
        scale = 1024.0 * 1024.0 * 1024.0;
    } else if (!unit.empty()) {
        return std::nullopt;
    }
    const double bytes = value * scale;
    // The bound lies just under 2^64 (about 18.4e18), beyond which the cast below would be
    // undefined.
    if (bytes >= 18e18) {
        return std::nullopt;
    }
    return static_cast<unsigned long long>(bytes);
}

} // namespace kwo_host
