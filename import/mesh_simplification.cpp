#include "mesh_simplification.hpp"

#include <meshoptimizer.h>

#include <algorithm>
#include <functional>
#include <limits>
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

// In whole numbers, so that every target rounds alike (long double is 80
// bits on x86, 128 in WebAssembly): a share is faces * part / total, its
// remainder that division's.
std::vector<std::size_t> sharesOf(const std::vector<long long>& parts, long long faces) {
    long long total = 0;
    for (const long long part : parts) {
        total += part;
    }
    std::vector<std::size_t> shares;
    std::vector<std::pair<long long, std::size_t>> remainders;
    long long left = faces;
    for (std::size_t m = 0; m < parts.size(); ++m) {
        const long long scaled = faces * parts[m];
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

// The corners of at most `faces` faces that keep the mesh's surface, in
// meshoptimizer's calls, checking in between them.
std::vector<std::uint32_t> simplifiedCorners(const ImportedMesh& mesh, std::size_t faces,
                                             ImportProgress& progress) {
    if (faces == 0) {
        return {};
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
    return out;
}

constexpr std::uint32_t kNoVertex = std::numeric_limits<std::uint32_t>::max();

// The faces [first, first + count) as a mesh of their own, their vertices
// numbered from 0 as they come; `original` gets the number each has in the
// mesh, and `local` (kNoVertex for each of the mesh's vertices) is left so.
ImportedMesh pieceOf(const ImportedMesh& mesh, std::size_t first, std::size_t count,
                     std::vector<std::uint32_t>& local, std::vector<std::uint32_t>& original) {
    ImportedMesh piece;
    original.clear();
    piece.corners.reserve(3 * count);
    for (std::size_t c = 3 * first; c < 3 * (first + count); ++c) {
        const std::uint32_t v = mesh.corners[c];
        if (local[v] == kNoVertex) {
            local[v] = static_cast<std::uint32_t>(original.size());
            original.push_back(v);
            piece.positions.insert(piece.positions.end(), mesh.positions.begin() + 3 * v,
                                   mesh.positions.begin() + 3 * v + 3);
        }
        piece.corners.push_back(local[v]);
    }
    for (const std::uint32_t v : original) {
        local[v] = kNoVertex;
    }
    return piece;
}

// A mesh past kFacesAtOnce in pieces of that many faces, as they come, each
// simplified to its share with the edges between them kept.
std::vector<std::uint32_t> simplifiedInPieces(const ImportedMesh& mesh, std::size_t faces,
                                              ImportProgress& progress) {
    std::vector<long long> parts;
    for (std::size_t first = 0; first < mesh.faceCount(); first += kFacesAtOnce) {
        parts.push_back(static_cast<long long>(std::min(kFacesAtOnce, mesh.faceCount() - first)));
    }
    const std::vector<std::size_t> shares = sharesOf(parts, static_cast<long long>(faces));
    std::vector<std::uint32_t> local(mesh.vertexCount(), kNoVertex);
    std::vector<std::uint32_t> original;
    std::vector<std::uint32_t> corners;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        progress.checkIn();
        const ImportedMesh piece =
            pieceOf(mesh, p * kFacesAtOnce, static_cast<std::size_t>(parts[p]), local, original);
        for (const std::uint32_t c : simplifiedCorners(piece, shares[p], progress)) {
            corners.push_back(original[c]);
        }
    }
    return corners;
}

} // namespace

std::vector<std::size_t> faceShares(const ImportedModel& model, long long faces) {
    std::vector<long long> parts;
    for (const ImportedMesh& mesh : model.meshes) {
        parts.push_back(static_cast<long long>(mesh.faceCount()));
    }
    return sharesOf(parts, faces);
}

void simplifyMesh(ImportedMesh& mesh, std::size_t faces, ImportProgress& progress) {
    if (mesh.faceCount() <= faces) {
        return;
    }
    mesh.corners = mesh.faceCount() <= kFacesAtOnce ? simplifiedCorners(mesh, faces, progress)
                                                    : simplifiedInPieces(mesh, faces, progress);
    dropUnusedVertices(mesh);
}

void simplifyMesh(ImportedMesh& mesh, std::size_t faces) {
    ImportProgress quiet;
    simplifyMesh(mesh, faces, quiet);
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

void simplifyModel(ImportedModel& model, long long faces) {
    ImportProgress quiet;
    simplifyModel(model, faces, quiet);
}

} // namespace kwo_import
