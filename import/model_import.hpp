// kwo-host import: any model file assimp reads, made into a model file the
// effect reads. The steps, in order: read; place every mesh where its nodes
// put it, in the file's frame with the up axis third; join vertices; turn
// inside-out closed meshes right side out; drop faces without area; merge the
// meshes when there are very many; simplify when asked; fit the model to the
// frame; write it, under a temporary name first.
#pragma once

#include "frame_fit.hpp"
#include "import_budget.hpp"
#include "import_progress.hpp"
#include "imported_model.hpp"
#include "source_records.hpp"
#include "source_scene.hpp"
#include "up_axis.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct aiScene;

namespace kwo_import {

// The most the effect turns at a frame rate: a torus of four million faces
// takes about 60 ms a frame pass at 640 x 480, and the 32-bit host holds it
// in about 390 MB.
inline constexpr long long kMostFaces = 4'000'000;
inline constexpr long long kMostVertices = 4'000'000;
// A scene of more meshes goes into one mesh block.
inline constexpr std::size_t kMostMeshBlocks = 64;
// Larger sources are refused before they are unpacked, --faces or not.
inline constexpr long long kMostSourceTriangles = 64'000'000;

struct ImportOptions {
    std::optional<UpAxis> up; // guessed from the format when not given
    bool fit = true;
    FitFrame frame;                 // what it is fitted to
    std::optional<long long> faces; // simplify to at most this many
    // What the steps may spend; kwo-host gives its child the same.
    ImportBudget budget = processBudget();
};

struct ImportReport {
    UpAxis up;
    std::size_t sourceMeshes = 0; // meshes as the nodes place them
    long long sourceTriangles = 0;
    long long pointsAndLines = 0; // dropped
    long long zeroArea = 0;       // degenerate faces, dropped
    long long insideOut = 0;      // meshes turned right side out
    bool merged = false;
    long long facesBeforeSimplifying = 0;
    bool simplified = false;
    std::optional<double> scale; // when fitted
    FitFrame fittedTo;
    long long meshes = 0;
    long long vertices = 0;
    long long faces = 0;
};

// The steps between reading and writing, on a scene already read; `name`
// names the mesh block when meshes are merged. Throws ImportFailure, also
// for more than the budget allows, and ImportStopped.
ImportedModel prepareModel(const SourceRecords& records, const std::string& extension,
                           const std::string& name, const ImportOptions& options,
                           ImportReport& report, ImportProgress& progress);
ImportedModel prepareModel(const aiScene& scene, const std::string& extension,
                           const std::string& name, const ImportOptions& options,
                           ImportReport& report, ImportProgress& progress);

// The same steps on the meshes of a model file of the effect's own format
// (asc_source.hpp): turned only when options.up names another axis than
// the file's third. Its steps report to and are stopped through `progress`.
ImportedModel prepareAscModel(ImportedModel model, const std::string& name,
                              const ImportOptions& options, ImportReport& report,
                              ImportProgress& progress);

// Writes the model file; an existing `output` is replaced only when the new
// one is whole. Throws ImportFailure ("cannot write OUTPUT: why").
void writeModelFile(const ImportedModel& model, const std::filesystem::path& output,
                    ImportProgress& progress);

// How the file is read into records: in this process, or elsewhere.
using SourceReader =
    std::function<SourceRecords(const std::filesystem::path& file, ImportProgress& progress)>;

// All of it, from any format assimp reads or the effect's own (.asc). Throws
// ImportFailure ("cannot import INPUT: why"), or ImportStopped; nothing is
// written then.
ImportReport importModel(const std::filesystem::path& input, const std::filesystem::path& output,
                         const ImportOptions& options, ImportProgress& progress,
                         const SourceReader& read = readSourceRecords);

} // namespace kwo_import
