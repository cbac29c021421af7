#include "mesh_simplification.hpp"

#include <meshoptimizer.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace kwo_import {

namespace {

// Edge collapses may go as far as they must: the face count is the limit.
constexpr float kAnyError = 1.0f;

std::size_t collapsed(const ImportedMesh& mesh, std::vector<std::uint32_t>& out,
                      std::size_t targetCorners) {
    return meshopt_simplify(out.data(), mesh.corners.data(), mesh.corners.size(),
                            mesh.positions.data(), mesh.vertexCount(), 3 * sizeof(float),
                            targetCorners, kAnyError, 0, nullptr);
}

std::size_t clustered(const ImportedMesh& mesh, std::vector<std::uint32_t>& out,
                      std::size_t targetCorners) {
    return meshopt_simplifySloppy(out.data(), mesh.corners.data(), mesh.corners.size(),
                                  mesh.positions.data(), mesh.vertexCount(), 3 * sizeof(float),
                                  targetCorners, kAnyError, nullptr);
}

} // namespace

// In whole numbers, so that every target rounds alike (long double is 80
// bits on x86, 128 in WebAssembly): a share is faces * meshFaces / total, its
// remainder that division's.
std::vector<std::size_t> faceShares(const ImportedModel& model, long long faces) {
    const long long total = model.faceCount();
    std::vector<std::size_t> shares;
    std::vector<std::pair<long long, std::size_t>> remainders;
    long long left = faces;
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const long long scaled = faces * static_cast<long long>(model.meshes[m].faceCount());
        shares.push_back(static_cast<std::size_t>(scaled / total));
        remainders.emplace_back(scaled % total, m);
        left -= scaled / total;
    }
    std::sort(remainders.begin(), remainders.end(), std::greater<>());
    for (std::size_t i = 0; i < remainders.size() && left > 0; ++i, --left) {
        ++shares[remainders[i].second];
    }
    return shares;
}

void simplifyMesh(ImportedMesh& mesh, std::size_t faces, ImportProgress& progress) {
    if (mesh.faceCount() <= faces) {
        return;
    }
    const std::size_t wanted = 3 * faces;
    std::vector<std::uint32_t> out(mesh.corners.size());
    std::size_t corners = collapsed(mesh, out, wanted);
    // Collapses stop where they would tear the surface; clustering the
    // vertices on a grid gets lower, aiming lower until it is low enough.
    for (std::size_t target = wanted; corners > wanted && target >= 3; target = target * 3 / 4) {
        progress.checkIn();
        corners = clustered(mesh, out, target);
    }
    out.resize(std::min(corners, wanted));
    mesh.corners = std::move(out);
    dropUnusedVertices(mesh);
}

void simplifyModel(ImportedModel& model, long long faces, ImportProgress& progress) {
    if (model.faceCount() <= faces) {
        return;
    }
    const std::vector<std::size_t> shares = faceShares(model, faces);
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        progress.checkIn();
        simplifyMesh(model.meshes[m], shares[m], progress);
    }
    dropEmptyMeshes(model);
}

void simplifyMesh(ImportedMesh& mesh, std::size_t faces) {
    ImportProgress quiet;
    simplifyMesh(mesh, faces, quiet);
}

void simplifyModel(ImportedModel& model, long long faces) {
    ImportProgress quiet;
    simplifyModel(model, faces, quiet);
}

} // namespace kwo_import
