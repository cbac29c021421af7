// What the import takes from a foreign model file, in plain records that
// owe nothing to assimp: each mesh's vertices and triangles as read, and each
// place a node puts a mesh. Reading a file into these (source_scene.hpp) is
// the only part of the import that runs assimp's readers, so it is the part
// that can run apart from the rest (kwo-host runs it in a child process); the
// records cross over as one block of bytes (records_codec.hpp).
#pragma once

#include "up_axis.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct aiScene;

namespace kwo_import {

// x' = linear x + offset.
struct Placement {
    Rotation linear{};
    std::array<double, 3> offset{};
};

// Where a mesh stays as it is.
inline constexpr Placement kInPlace{{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}}, {}};

// outer after inner.
Placement compose(const Placement& outer, const Placement& inner);

struct SourceMesh {
    std::string name;                     // the mesh's own name, maybe empty
    std::vector<float> vertices;          // x, y, z of each, as read
    std::vector<std::uint32_t> triangles; // the three-corner faces, indices as read
    long long triangleCount = 0;          // as the source counts them
    long long pointsAndLines = 0;         // faces of one or two corners
    std::size_t vertexCount() const { return vertices.size() / 3; }
};

// One mesh where a node puts it; a mesh that several nodes hold comes once for each.
struct SourceInstance {
    std::uint32_t mesh = 0; // into SourceRecords::meshes
    Placement placement;    // in the source frame
    std::string name;       // the mesh's name, else the node's
};

struct SourceRecords {
    std::optional<UpAxis> recordedUp; // when the file records its up axis
    std::vector<SourceMesh> meshes;
    std::vector<SourceInstance> instances;
};

// The records of a scene assimp has read.
SourceRecords recordsOf(const aiScene& scene);

} // namespace kwo_import
