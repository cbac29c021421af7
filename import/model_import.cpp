/*
 * Takes a model from its source file to a written model file of the effect. Most sources are read
 * into records, checked for size and placed as meshes in the file's frame; a .asc file is a model
 * already and joins at the finishing steps. Sizes are estimated before the steps that need the
 * memory, so that too large a model fails with a message first. The report is filled on the way,
 * and some of its counts decide the wording of later failures.
 */
#include "model_import.hpp"

#include "asc_source.hpp"
#include "asc_writer.hpp"
#include "clean_text.hpp"
#include "count_text.hpp"
#include "files/path_text.hpp"
#include "files/replacing_file.hpp"
#include "frame_fit.hpp"
#include "mesh_orientation.hpp"
#include "mesh_simplification.hpp"
#include "scene_conversion.hpp"
#include "source_scene.hpp"

#include <algorithm>
#include <bit>
#include <string>

namespace kwo_import {

namespace {

void requireSourceSize(long long triangles, const ImportOptions& options) {
    if (triangles > kMostSourceTriangles) {
        throw ImportFailure("the model has " + grouped(triangles) + " triangles, more than the " +
                            grouped(kMostSourceTriangles) + " the import takes");
    }
    // Without a face target no later step simplifies, so the import ends before any mesh is
    // placed. With one, the count may go up to kMostSourceTriangles.
    if (triangles > kMostFaces && !options.faces) {
        throw ImportFailure("the model has " + grouped(triangles) +
                            " triangles; the effect holds at most " + grouped(kMostFaces) +
                            " (simplify it with --faces " + std::to_string(kMostFaces) + ")");
    }
}

// Before any mesh is placed: the records, the placed model and the largest
// instance's work all at once.
void requirePlacedSize(const SourceRecords& records, const ImportOptions& options) {
    const PlacedSize placed = placedSize(records);
    // The placed count is held to the same limits as the source's own.
    requireSourceSize(placed.triangles, options);
    requireMemory(options.budget, recordBytes(records) + placed.modelBytes + placed.workBytes,
                  "its nodes place " + grouped(placed.triangles) + " triangles in " +
                      counted(static_cast<long long>(records.instances.size()), "mesh", "meshes"));
}

unsigned long long modelBytes(const ImportedModel& model) {
    unsigned long long bytes = 0;
    for (const ImportedMesh& mesh : model.meshes) {
        // A float and an index take 4 bytes each: 100 vertices and 200 faces come to 1200 + 2400
        // bytes besides the mesh object. Sizes are counted, not capacities.
        bytes += sizeof(ImportedMesh) + 4 * mesh.positions.size() + 4 * mesh.corners.size();
    }
    return bytes;
}

// What the steps after placing hold besides the model, the most of: a copy
// to merge its meshes into; the edge set that tells whether a mesh is closed
// (8 bytes a slot, twice as many slots as corners and up to the next power
// of two); the simplification of the largest mesh or, past kFacesAtOnce, of
// its largest piece (meshoptimizer's tables, about 82 bytes a vertex and 72
// a face, and the 12 a face it writes into; in pieces also the piece's copy,
// 12 bytes a vertex and a face, and each of the mesh's vertices' number in
// it, 4); the fit's point of each vertex seen from above.
unsigned long long stepsBytes(const ImportedModel& model, const ImportOptions& options) {
    unsigned long long largestFaces = 0;
    unsigned long long largestVertices = 0;
    unsigned long long closure = 0;
    for (const ImportedMesh& mesh : model.meshes) {
        largestFaces = std::max<unsigned long long>(largestFaces, mesh.faceCount());
        largestVertices = std::max<unsigned long long>(largestVertices, mesh.vertexCount());
        // Follows the size EdgeSet gives its table, so the two must change together. 1000 faces
        // have 3000 corners; 6016 goes up to 8192 slots, or 65536 bytes.
        closure = std::max<unsigned long long>(closure,
                                               8ull * std::bit_ceil(2 * mesh.corners.size() + 16));
    }
    const bool merged = model.meshes.size() > kMostMeshBlocks;
    // Once merged, the whole model is the largest mesh. The closure figure stays as it is, because
    // meshes are tested for closure before they are merged.
    if (merged) {
        largestFaces = static_cast<unsigned long long>(model.faceCount());
        largestVertices = static_cast<unsigned long long>(model.vertexCount());
    }
    // The same test as in finishModel, but made before faces without area are dropped. It can
    // count a simplification that turns out not to be needed, but does not miss one that is.
    const bool simplified = options.faces && *options.faces < model.faceCount();
    const unsigned long long pieceFaces = std::min<unsigned long long>(largestFaces, kFacesAtOnce);
    // A piece of n faces has 3n corners and so names at most 3n vertices, however many the mesh
    // has.
    const unsigned long long pieceVertices = std::min(largestVertices, 3 * pieceFaces);
    const unsigned long long inPieces =
        largestFaces > kFacesAtOnce ? 4 * largestVertices + 12 * pieceVertices + 12 * pieceFaces
                                    : 0;
    // The 84 is the 72 bytes a face of tables and the 12 written into. A mesh of 100000 vertices
    // and 200000 faces, in one piece, needs 8.2 + 16.8 = 25 million bytes.
    const unsigned long long simplifying = inPieces + 82 * pieceVertices + 84 * pieceFaces;
    const unsigned long long steps[] = {
        merged ? modelBytes(model) : 0,
        closure,
        simplified ? simplifying : 0,
        16 * static_cast<unsigned long long>(model.vertexCount()),
    };
    // The steps run one after another, so the largest is what counts, not their sum.
    return *std::max_element(std::begin(steps), std::end(steps));
}

void requireStepsSize(const ImportedModel& model, const ImportOptions& options) {
    requireMemory(options.budget, modelBytes(model) + stepsBytes(model, options),
                  "placed, the model has " + grouped(model.faceCount()) + " faces and " +
                      grouped(model.vertexCount()) + " vertices");
}

void requireEffectSize(const ImportedModel& model) {
    // Vertices have a limit of their own, so a model can pass on faces and still fail here.
    if (model.faceCount() > kMostFaces || model.vertexCount() > kMostVertices) {
        throw ImportFailure("the model has " + grouped(model.faceCount()) + " faces and " +
                            grouped(model.vertexCount()) + " vertices; the effect holds at most " +
                            grouped(kMostFaces) + " and " + grouped(kMostVertices) +
                            " (simplify it with --faces)");
    }
}

void requireTriangles(const ImportedModel& model, const ImportReport& report) {
    if (model.faceCount() > 0) {
        return;
    }
    // Needs the source's counts in the report already: they tell a source without triangles from
    // one whose triangles were all dropped.
    if (report.sourceTriangles == 0) {
        throw ImportFailure("the model has no triangles" +
                            (report.pointsAndLines > 0
                                 ? ", only " + grouped(report.pointsAndLines) + " points and lines"
                                 : std::string()));
    }
    throw ImportFailure("the model has no triangles with an area: all " +
                        grouped(report.sourceTriangles) + " are degenerate");
}

// Model files of the effect's format are in the file's frame already.
const UpAxis kAscUpAxis{2, 1, "the axis of the effect's own model files"};

void turnModel(ImportedModel& model, const Rotation& turn) {
    for (ImportedMesh& mesh : model.meshes) {
        for (std::size_t i = 0; i + 2 < mesh.positions.size(); i += 3) {
            // All three coordinates are copied first, since each result needs the old values and
            // the loop below overwrites them in place.
            const double p[3] = {mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]};
            for (int k = 0; k < 3; ++k) {
                mesh.positions[i + k] =
                    static_cast<float>(turn[k][0] * p[0] + turn[k][1] * p[1] + turn[k][2] * p[2]);
            }
        }
    }
}

long long dropZeroArea(ImportedModel& model) {
    long long dropped = 0;
    for (ImportedMesh& mesh : model.meshes) {
        dropped += dropZeroAreaFaces(mesh);
    }
    // A mesh that lost its last face must not count towards kMostMeshBlocks or reach the later
    // steps.
    dropEmptyMeshes(model);
    return dropped;
}

// Placed in the file's frame, the source's counts in the report.
ImportedModel placeRecords(const SourceRecords& records, const std::string& extension,
                           const ImportOptions& options, ImportReport& report,
                           ImportProgress& progress) {
    // An axis given in the options overrides the guess. The choice is kept in the report, and the
    // conversion below turns the model by it.
    report.up = options.up ? *options.up : guessUpAxis(records.recordedUp, extension);
    const SourceCounts counts = countFaces(records);
    report.sourceMeshes = records.instances.size();
    report.sourceTriangles = counts.triangles;
    report.pointsAndLines = counts.pointsAndLines;
    requireSourceSize(counts.triangles, options);
    // Must come before convertInstances, which builds the meshes this estimate is for.
    requirePlacedSize(records, options);
    return convertInstances(records, toFileFrame(report.up), progress);
}

// Turned right side out, without faces of no area, merged, simplified and
// fitted as the options ask.
ImportedModel finishModel(ImportedModel model, const std::string& name,
                          const ImportOptions& options, ImportReport& report,
                          ImportProgress& progress) {
    // Comes first, since the closure test just below already takes memory of its own.
    requireStepsSize(model, options);
    for (ImportedMesh& mesh : model.meshes) {
        // Done mesh by mesh before merging: a single open mesh would make the merged one open, and
        // a large mesh's positive volume could hide a small one turned inside out. It also comes
        // before faces without area are dropped, because a face taken out leaves its neighbours'
        // edges unmatched and a closed mesh would then count as open.
        report.insideOut += turnRightSideOut(mesh) ? 1 : 0;
        progress.checkIn();
    }
    report.zeroArea = dropZeroArea(model);
    requireTriangles(model, report);
    if (model.meshes.size() > kMostMeshBlocks) {
        mergeMeshes(model, name);
        report.merged = true;
        progress.checkIn();
    }
    // Taken after the faces without area have gone, so it can be lower than the source's triangle
    // count.
    report.facesBeforeSimplifying = model.faceCount();
    if (options.faces && *options.faces < model.faceCount()) {
        simplifyModel(model, *options.faces, progress);
        report.simplified = true;
        // With few faces to share out, a mesh's share can be 0 or its faces can collapse to none,
        // and simplifyModel drops such meshes.
        if (model.faceCount() == 0) {
            throw ImportFailure("simplifying to " + grouped(*options.faces) +
                                " faces leaves nothing of the model; ask for more");
        }
    }
    // Comes after simplifying, so that the scale is worked out from the vertices that remain and
    // not from ones that were dropped.
    if (options.fit) {
        const Fit fit = fitFor(model, options.frame, progress);
        applyFit(model, fit);
        report.scale = fit.scale;
        report.fittedTo = options.frame;
        // Rounding to floats can flatten a sliver.
        report.zeroArea += dropZeroArea(model);
        // Asked again because the second drop can take the last faces.
        requireTriangles(model, report);
    }
    // Checked last, on the counts that will be written, after dropping and simplifying have
    // lowered them.
    requireEffectSize(model);
    report.meshes = static_cast<long long>(model.meshes.size());
    report.vertices = model.vertexCount();
    report.faces = model.faceCount();
    return model;
}

} // namespace

ImportedModel prepareModel(const aiScene& scene, const std::string& extension,
                           const std::string& name, const ImportOptions& options,
                           ImportReport& report, ImportProgress& progress) {
    return prepareModel(recordsOf(scene), extension, name, options, report, progress);
}

ImportedModel prepareModel(const SourceRecords& records, const std::string& extension,
                           const std::string& name, const ImportOptions& options,
                           ImportReport& report, ImportProgress& progress) {
    BudgetedProgress budgeted(progress, options.budget);
    // placeRecords runs to its end before finishModel starts, so the source's counts are in the
    // shared report when finishModel needs them. The records still belong to the caller and stay
    // in memory throughout.
    return finishModel(placeRecords(records, extension, options, report, budgeted), name, options,
                       report, budgeted);
}

ImportedModel prepareAscModel(ImportedModel model, const std::string& name,
                              const ImportOptions& options, ImportReport& report,
                              ImportProgress& progress) {
    report.up = options.up ? *options.up : kAscUpAxis;
    // Its up axis is the file's already; another is turned there as from any source.
    if (options.up && options.up->axis != kAscUpAxis.axis) {
        turnModel(model, toFileFrame(*options.up));
    }
    report.sourceMeshes = model.meshes.size();
    report.sourceTriangles = model.faceCount();
    // The model is in memory already, so only its triangles are checked here; finishModel checks
    // the memory for the steps.
    requireSourceSize(model.faceCount(), options);
    BudgetedProgress budgeted(progress, options.budget);
    return finishModel(std::move(model), name, options, report, budgeted);
}

void writeModelFile(const ImportedModel& model, const std::filesystem::path& output,
                    ImportProgress& progress) {
    try {
        kwo_files::ReplacingFile file(output);
        try {
            writeAsc(model, file.get(), progress);
        } catch (const WriteFailure& failure) {
            kwo_files::cannotWrite(output, failure.what());
        }
        // An ImportStopped or ImportFailure thrown inside writeAsc skips this line, so a file cut
        // short that way is not committed.
        file.commit();
    } catch (const kwo_files::OutputFailure& failure) {
        // Turned into an ImportFailure so that importModel's handler catches it and adds the
        // input's name.
        throw ImportFailure(failure.what());
    }
}

ImportReport importModel(const std::filesystem::path& input, const std::filesystem::path& output,
                         const ImportOptions& options, ImportProgress& progress,
                         const SourceReader& read) {
    ImportReport report;
    BudgetedProgress budgeted(progress, options.budget);
    try {
        const std::string name = kwo_files::utf8Of(input.stem());
        ImportedModel model;
        if (lowerExtension(input) == ".asc") {
            // Gets the plain progress, because prepareAscModel wraps it in the budget itself.
            model = prepareAscModel(readAscModel(input), name, options, report, progress);
        } else {
            {
                // The scope matters for the budget: requireStepsSize counts the placed model and
                // the steps' work but not the records, so they must be gone before finishModel
                // runs.
                const SourceRecords records = read(input, budgeted);
                model = placeRecords(records, lowerExtension(input), options, report, budgeted);
            } // the source's records go before the steps that follow
            // Moved, since finishModel takes the model by value and a copy would hold its meshes
            // twice, which the estimate leaves out.
            model = finishModel(std::move(model), name, options, report, budgeted);
        }
        writeModelFile(model, output, budgeted);
    } catch (const ReaderFailure&) {
        // ReaderFailure is an ImportFailure too, so its handler must stand before the general one,
        // or the file would be named twice. ImportStopped is neither and passes both.
        throw;
    } catch (const ImportFailure& failure) {
        throw ImportFailure("cannot import " + cleanText(kwo_files::utf8Of(input)) + ": " +
                            failure.what());
    }
    return report;
}

} // namespace kwo_import
