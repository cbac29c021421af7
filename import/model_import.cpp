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

#include <string>

namespace kwo_import {

namespace {

void requireSourceSize(const SourceCounts& counts, const ImportOptions& options) {
    if (counts.triangles > kMostSourceTriangles) {
        throw ImportFailure("the model has " + grouped(counts.triangles) +
                            " triangles, more than the " + grouped(kMostSourceTriangles) +
                            " the import takes");
    }
    if (counts.triangles > kMostFaces && !options.faces) {
        throw ImportFailure("the model has " + grouped(counts.triangles) +
                            " triangles; the effect holds at most " + grouped(kMostFaces) +
                            " (simplify it with --faces " + std::to_string(kMostFaces) + ")");
    }
}

void requireEffectSize(const ImportedModel& model) {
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
    dropEmptyMeshes(model);
    return dropped;
}

// Turned right side out, without faces of no area, merged, simplified and
// fitted as the options ask.
ImportedModel finishModel(ImportedModel model, const std::string& name,
                          const ImportOptions& options, ImportReport& report) {
    for (ImportedMesh& mesh : model.meshes) {
        report.insideOut += turnRightSideOut(mesh) ? 1 : 0;
    }
    report.zeroArea = dropZeroArea(model);
    requireTriangles(model, report);
    if (model.meshes.size() > kMostMeshBlocks) {
        mergeMeshes(model, name);
        report.merged = true;
    }
    report.facesBeforeSimplifying = model.faceCount();
    if (options.faces && *options.faces < model.faceCount()) {
        simplifyModel(model, *options.faces);
        report.simplified = true;
        if (model.faceCount() == 0) {
            throw ImportFailure("simplifying to " + grouped(*options.faces) +
                                " faces leaves nothing of the model; ask for more");
        }
    }
    if (options.fit) {
        const Fit fit = fitFor(model, options.frame);
        applyFit(model, fit);
        report.scale = fit.scale;
        report.fittedTo = options.frame;
        // Rounding to floats can flatten a sliver.
        report.zeroArea += dropZeroArea(model);
        requireTriangles(model, report);
    }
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
    report.up = options.up ? *options.up : guessUpAxis(records.recordedUp, extension);
    const SourceCounts counts = countFaces(records);
    report.sourceMeshes = records.instances.size();
    report.sourceTriangles = counts.triangles;
    report.pointsAndLines = counts.pointsAndLines;
    requireSourceSize(counts, options);
    return finishModel(convertInstances(records, toFileFrame(report.up), progress), name, options,
                       report);
}

ImportedModel prepareAscModel(ImportedModel model, const std::string& name,
                              const ImportOptions& options, ImportReport& report) {
    report.up = options.up ? *options.up : kAscUpAxis;
    // Its up axis is the file's already; another is turned there as from any source.
    if (options.up && options.up->axis != kAscUpAxis.axis) {
        turnModel(model, toFileFrame(*options.up));
    }
    report.sourceMeshes = model.meshes.size();
    report.sourceTriangles = model.faceCount();
    requireSourceSize({model.faceCount(), 0}, options);
    return finishModel(std::move(model), name, options, report);
}

void writeModelFile(const ImportedModel& model, const std::filesystem::path& output,
                    ImportProgress& progress) {
    try {
        kwo_files::ReplacingFile file(output);
        writeAsc(model, file.get(), progress);
        file.commit();
    } catch (const kwo_files::OutputFailure& failure) {
        throw ImportFailure(failure.what());
    }
}

ImportReport importModel(const std::filesystem::path& input, const std::filesystem::path& output,
                         const ImportOptions& options, ImportProgress& progress,
                         const SourceReader& read) {
    ImportReport report;
    try {
        const std::string name = kwo_files::utf8Of(input.stem());
        ImportedModel model;
        if (lowerExtension(input) == ".asc") {
            model = prepareAscModel(readAscModel(input), name, options, report);
        } else {
            const SourceRecords records = read(input, progress);
            model = prepareModel(records, lowerExtension(input), name, options, report, progress);
        } // the source's records go before the file is written
        writeModelFile(model, output, progress);
    } catch (const ReaderFailure&) {
        throw;
    } catch (const ImportFailure& failure) {
        throw ImportFailure("cannot import " + cleanText(kwo_files::utf8Of(input)) + ": " +
                            failure.what());
    }
    return report;
}

} // namespace kwo_import
