// A model on its way from a foreign format to a model file: triangle meshes
// in the file's own frame, whose third coordinate is the up axis the effect
// turns the model about. Faces wind counter-clockwise seen from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kwo_import {

// Anything that keeps the import from writing its file; the text is for the user.
struct ImportFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// One that names the file itself, said as it is.
struct ReaderFailure : ImportFailure {
    using ImportFailure::ImportFailure;
};

struct ImportedMesh {
    std::string name;                   // empty when the source has none
    std::vector<float> positions;       // x, y, z of each vertex
    std::vector<std::uint32_t> corners; // three vertex indices a face

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t faceCount() const { return corners.size() / 3; }
};

struct ImportedModel {
    std::vector<ImportedMesh> meshes;

    long long vertexCount() const;
    long long faceCount() const;
};

// Drops the vertices no face names and renumbers the rest in their order.
void dropUnusedVertices(ImportedMesh& mesh);

// Drops the faces whose cross product (c - a) x (b - a) is exactly zero, as
// the effect works it out from these floats: they would have no normal.
// Returns how many went; the vertices only they named go too.
long long dropZeroAreaFaces(ImportedMesh& mesh);

// Reverses the winding of every face.
void reverseWinding(ImportedMesh& mesh);

// Meshes without faces are dropped.
void dropEmptyMeshes(ImportedModel& model);

// All meshes in one, called `name`.
void mergeMeshes(ImportedModel& model, std::string name);

} // namespace kwo_import
