// The model import as the page's import worker (import_worker.js) sees it:
// the same steps as kwo-host import, on files the worker wrote into its
// in-memory file system, in a WebAssembly instance of its own.
#include "files/code_page.hpp"
#include "import/count_text.hpp"
#include "import/model_import.hpp"
#include "import/report_text.hpp"
#include "import/source_scene.hpp"

#include <assimp/Importer.hpp>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

using emscripten::val;

// Each stage's steps, to the script's callback (which decides how often the
// page hears of them).
class PostedProgress : public kwo_import::ImportProgress {
  public:
    explicit PostedProgress(val callback) : callback_(std::move(callback)) {}
    void begin(const char* stage, long total) override {
        stage_ = stage;
        total_ = total;
        callback_(stage_, 0, total_);
    }
    void advance(long done) override { callback_(stage_, done, total_); }

  private:
    val callback_;
    std::string stage_;
    long total_ = 0;
};

// Memory kept back for the moment it runs out: without it, an import that
// fills the instance with small blocks leaves no room even for the
// std::bad_alloc that says so. The first allocation that fails gives it back
// and throws.
constexpr std::size_t kReserve = 4 << 20;
std::unique_ptr<char[]> reserve;

void giveBackReserve() {
    reserve.reset();
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

void keepReserve() {
    if (!reserve) {
        reserve = std::make_unique<char[]>(kReserve);
    }
    std::set_new_handler(giveBackReserve);
}

val textList(const std::vector<std::string>& lines) {
    val list = val::array();
    for (const std::string& line : lines) {
        list.call<void>("push", line);
    }
    return list;
}

// The frame is the page's picture: its size comes checked by the page.
kwo_import::ImportOptions optionsOf(const std::string& up, double faces, int width, int height) {
    kwo_import::ImportOptions options;
    options.frame.width = width;
    options.frame.height = height;
    if (!up.empty()) {
        options.up = kwo_import::upAxisNamed(up);
    }
    if (faces > 0) {
        options.faces = static_cast<long long>(faces);
    }
    return options;
}

val failure(const std::string& message, bool memory) {
    val result = val::object();
    result.set("error", message);
    result.set("memory", memory);
    return result;
}

// Imports `input` (a file of the current folder) into `output`, fitted to a
// frame of width x height: the report's
// lines and the counts written, or the import's message. Running out of
// memory is said so, wherever it happened: assimp's readers turn it into
// their own message.
val importFile(const std::string& input, const std::string& output, const std::string& up,
               double faces, int width, int height, val progress) {
    try {
        keepReserve();
        PostedProgress posted(std::move(progress));
        const kwo_import::ImportReport report =
            kwo_import::importModel(input, output, optionsOf(up, faces, width, height), posted);
        val result = val::object();
        result.set("lines", textList(kwo_import::describeImport(input, report)));
        result.set("written", kwo_import::counted(report.meshes, "mesh", "meshes") + ", " +
                                  kwo_import::counted(report.vertices, "vertex", "vertices") +
                                  ", " + kwo_import::counted(report.faces, "face", "faces"));
        return result;
    } catch (const std::bad_alloc&) {
        return failure("cannot import " + input + ": out of memory", true);
    } catch (const kwo_import::ImportFailure& error) {
        const std::string message = error.what();
        return failure(message, message.find("bad_alloc") != std::string::npos);
    } catch (const std::exception& error) {
        return failure("cannot import " + input + ": " + error.what(), false);
    }
}

// The name the import gives the model file it makes from `input`, as
// kwo-host import does (in Windows' usual code page, the host's own not
// being known here), and its note when that is not the model's own name:
// {name, note}.
val outputName(const std::string& input) {
    val result = val::object();
    result.set("name", kwo_files::importedName(input, kwo_files::kUsualCodePage));
    result.set("note", kwo_files::renamedNote(input, kwo_files::kUsualCodePage));
    return result;
}

// The extensions the readers take, lower case with their dots.
val extensions() {
    std::string list; // "*.3ds;*.obj;..."
    Assimp::Importer().GetExtensionList(list);
    val names = val::array();
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(';', at), list.size());
        names.call<void>("push", list.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return names;
}

// What the page does with a file of this name, by the import's extension
// rule (kwo-host's too): "asc" for the effect's own scene files, "import" for
// a model the import reads, "" for neither (a glTF's .bin, an OBJ's .mtl).
std::string fileKind(const std::string& name) {
    const std::filesystem::path file(name);
    if (kwo_import::lowerExtension(file) == ".asc") {
        return "asc";
    }
    return kwo_import::canImport(file) ? "import" : "";
}

} // namespace

EMSCRIPTEN_BINDINGS(kwo_import_page) {
    emscripten::function("importFile", &importFile);
    emscripten::function("outputName", &outputName);
    emscripten::function("extensions", &extensions);
    emscripten::function("fileKind", &fileKind);
}
