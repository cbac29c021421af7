#include "model_import.hpp"

#include "asc_writer.hpp"
#include "count_text.hpp"
#include "frame_fit.hpp"
#include "mesh_orientation.hpp"
#include "mesh_simplification.hpp"
#include "replacing_file.hpp"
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

long long dropZeroArea(ImportedModel& model) {
    long long dropped = 0;
    for (ImportedMesh& mesh : model.meshes) {
        dropped += dropZeroAreaFaces(mesh);
    }
    dropEmptyMeshes(model);
    return dropped;
}

} // namespace

ImportedModel prepareModel(const aiScene& scene, const std::string& extension,
                           const std::string& name, const ImportOptions& options,
                           ImportReport& report, ImportProgress& progress) {
    report.up = options.up ? *options.up : guessUpAxis(scene, extension);
    const std::vector<MeshInstance> instances = collectInstances(scene);
    const SourceCounts counts = countFaces(instances);
    report.sourceMeshes = instances.size();
    report.sourceTriangles = counts.triangles;
    report.pointsAndLines = counts.pointsAndLines;
    requireSourceSize(counts, options);

    ImportedModel model = convertInstances(instances, toFileFrame(report.up), progress);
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
        const Fit fit = fitFor(model);
        applyFit(model, fit);
        report.scale = fit.scale;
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

void writeModelFile(const ImportedModel& model, const std::filesystem::path& output,
                    ImportProgress& progress) {
    try {
        ReplacingFile file(output);
        writeAsc(model, file.get(), progress);
        file.commit();
    } catch (const OutputFailure& failure) {
        throw ImportFailure(failure.what());
    }
}

ImportReport importModel(const std::filesystem::path& input, const std::filesystem::path& output,
                         const ImportOptions& options, ImportProgress& progress) {
    ImportReport report;
    try {
        ImportedModel model;
        {
            const SourceScene source(input, progress);
            model = prepareModel(source.scene(), source.extension(), input.stem().string(), options,
                                 report, progress);
        } // assimp's scene goes before the file is written
        writeModelFile(model, output, progress);
    } catch (const ImportFailure& failure) {
        throw ImportFailure("cannot import " + input.string() + ": " + failure.what());
    }
    return report;
}

} // namespace kwo_import
