// From a scene read by assimp to meshes in the model file's frame: every
// mesh a node holds, moved by the node's transform and the transforms above
// it, turned so the up axis is the third coordinate, its vertices joined by
// position. Faces keep their winding unless a transform mirrors them, and
// then they are turned back so they still face outward.
#pragma once

#include "import_progress.hpp"
#include "imported_model.hpp"
#include "up_axis.hpp"

#include <array>
#include <vector>

struct aiMesh;
struct aiScene;

namespace kwo_import {

// x' = linear x + offset.
struct Placement {
    Rotation linear{};
    std::array<double, 3> offset{};
};

// One mesh where a node puts it; a mesh that several nodes hold comes once for each.
struct MeshInstance {
    const aiMesh* mesh = nullptr;
    Placement placement;   // in the source frame
    const char* name = ""; // the mesh's name, else the node's
};

std::vector<MeshInstance> collectInstances(const aiScene& scene);

struct SourceCounts {
    long long triangles = 0;
    long long pointsAndLines = 0;
};
SourceCounts countFaces(const std::vector<MeshInstance>& instances);

// One mesh each. Throws ImportFailure for a face index outside its mesh and
// for a vertex that is not a number or infinite where it ends up.
ImportedModel convertInstances(const std::vector<MeshInstance>& instances, const Rotation& toFile,
                               ImportProgress& progress);

} // namespace kwo_import
