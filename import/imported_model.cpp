/*
 * Counts, filters and joins triangle meshes in place. Corners index the positions of their own
 * mesh, so whatever moves vertices also rewrites the corners. Dropping faces therefore ends in
 * dropping vertices, and merging shifts each mesh's corners by the vertices already placed.
 */
#include "imported_model.hpp"

#include "scene/vec3.hpp"

#include <algorithm>
#include <limits>

namespace kwo_import {

namespace {

Vec3 pointAt(const std::vector<float>& positions, std::uint32_t index) {
    const float* p = positions.data() + 3 * static_cast<std::size_t>(index);
    return {p[0], p[1], p[2]};
}

// The cross product the reader forms the face's normal from.
bool hasZeroArea(const Vec3& a, const Vec3& b, const Vec3& c) {
    // Compared exactly, without a tolerance: a sliver with any nonzero component counts as a face.
    const Vec3d n = areaNormal(a, b, c);
    return n.x == 0.0 && n.y == 0.0 && n.z == 0.0;
}

} // namespace

long long ImportedModel::vertexCount() const {
    long long count = 0;
    for (const ImportedMesh& mesh : meshes) {
        count += static_cast<long long>(mesh.vertexCount());
    }
    return count;
}

long long ImportedModel::faceCount() const {
    long long count = 0;
    for (const ImportedMesh& mesh : meshes) {
        count += static_cast<long long>(mesh.faceCount());
    }
    return count;
}

// Marks the used vertices, closes the gaps, then rewrites the corners, which must all be below
// vertexCount() since they index unchecked. With four vertices and the face 0, 2, 3, vertex 1 goes
// and the face becomes 0, 1, 2.
void dropUnusedVertices(ImportedMesh& mesh) {
    constexpr std::uint32_t unused = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> renumbered(mesh.vertexCount(), unused);
    for (const std::uint32_t corner : mesh.corners) {
        // Only a mark for "used"; the new number is set in the next pass.
        renumbered[corner] = 0;
    }
    std::uint32_t next = 0;
    for (std::size_t v = 0; v < renumbered.size(); ++v) {
        if (renumbered[v] == unused) {
            continue;
        }
        renumbered[v] = next;
        // next never exceeds v, so no vertex still to be read is overwritten.
        std::copy_n(mesh.positions.begin() + 3 * v, 3, mesh.positions.begin() + 3 * next);
        ++next;
    }
    // With nothing dropped, every new number equals the old one and the corners already hold.
    if (next == renumbered.size()) {
        return;
    }
    mesh.positions.resize(3 * static_cast<std::size_t>(next));
    for (std::uint32_t& corner : mesh.corners) {
        corner = renumbered[corner];
    }
}

namespace {

bool faceHasZeroArea(const ImportedMesh& mesh, std::size_t f) {
    const std::uint32_t* face = mesh.corners.data() + 3 * f;
    return hasZeroArea(pointAt(mesh.positions, face[0]), pointAt(mesh.positions, face[1]),
                       pointAt(mesh.positions, face[2]));
}

} // namespace

long long dropZeroAreaFaces(ImportedMesh& mesh) {
    std::size_t kept = 0;
    const std::size_t faces = mesh.faceCount();
    for (std::size_t f = 0; f < faces; ++f) {
        if (faceHasZeroArea(mesh, f)) {
            continue;
        }
        if (kept != f) {
            std::copy_n(mesh.corners.begin() + static_cast<std::ptrdiff_t>(3 * f), 3,
                        mesh.corners.begin() + static_cast<std::ptrdiff_t>(3 * kept));
        }
        ++kept;
    }
    // This return also skips the vertex sweep: a mesh that loses no face keeps its unused
    // vertices.
    if (kept == faces) {
        return 0;
    }
    mesh.corners.resize(3 * kept);
    dropUnusedVertices(mesh);
    return static_cast<long long>(faces - kept);
}

void reverseWinding(ImportedMesh& mesh) {
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        // Swapping two corners is enough: 0, 1, 2 becomes 0, 2, 1, with the first corner
        // unchanged.
        std::swap(mesh.corners[3 * f + 1], mesh.corners[3 * f + 2]);
    }
}

void dropEmptyMeshes(ImportedModel& model) {
    // Later meshes move up, so indices into model.meshes taken before this call may no longer fit.
    std::erase_if(model.meshes, [](const ImportedMesh& mesh) { return mesh.faceCount() == 0; });
}

void mergeMeshes(ImportedModel& model, std::string name) {
    ImportedMesh merged;
    merged.name = std::move(name);
    std::size_t positions = 0;
    std::size_t corners = 0;
    for (const ImportedMesh& mesh : model.meshes) {
        positions += mesh.positions.size();
        corners += mesh.corners.size();
    }
    merged.positions.reserve(positions);
    merged.corners.reserve(corners);
    for (ImportedMesh& mesh : model.meshes) {
        // Taken before the insert, while it still counts only the earlier meshes: after one of 8
        // vertices, corner 2 becomes 10.
        const auto first = static_cast<std::uint32_t>(merged.vertexCount());
        merged.positions.insert(merged.positions.end(), mesh.positions.begin(),
                                mesh.positions.end());
        for (const std::uint32_t corner : mesh.corners) {
            merged.corners.push_back(first + corner);
        }
        // Emptied once copied, so the sources need not all stay in memory until the end.
        mesh = {};
    }
    // A model without meshes also ends with one, which is empty.
    model.meshes.assign(1, std::move(merged));
}

} // namespace kwo_import
