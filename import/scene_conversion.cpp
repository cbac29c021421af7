#include "scene_conversion.hpp"

#include "parallel_blocks.hpp"
#include "vertex_weld.hpp"

#include <assimp/scene.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>

namespace kwo_import {

namespace {

Placement placementOf(const aiMatrix4x4& m) {
    Placement p;
    const ai_real* rows[3] = {m[0], m[1], m[2]};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            p.linear[r][c] = rows[r][c];
        }
        p.offset[r] = rows[r][3];
    }
    return p;
}

// outer after inner.
Placement compose(const Placement& outer, const Placement& inner) {
    Placement p;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                p.linear[r][c] += outer.linear[r][k] * inner.linear[k][c];
            }
        }
        p.offset[r] = outer.offset[r];
        for (int k = 0; k < 3; ++k) {
            p.offset[r] += outer.linear[r][k] * inner.offset[k];
        }
    }
    return p;
}

double determinant(const Rotation& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

struct Pending {
    const aiNode* node;
    Placement placement;
};

constexpr std::size_t kBlock = 1 << 14;

// The first of the blocks' findings that is not `none`, if any.
template <class T>
T firstFound(const std::vector<T>& found, T none) {
    for (const T& f : found) {
        if (f != none) {
            return f;
        }
    }
    return none;
}

// One instance's faces as one mesh, its vertices joined. Each step goes over
// the faces or the vertices in blocks on several threads.
class MeshBuilder {
  public:
    MeshBuilder(const MeshInstance& instance, const Placement& toFile)
        : mesh_(*instance.mesh), faceBlocks_(blockCount(mesh_.mNumFaces, kBlock)) {
        remap_ = touchedVector<std::uint32_t>(mesh_.mNumVertices);
        markUsed();
        weldUsed(toFile);
        placeCorners(determinant(toFile.linear) < 0.0);
    }

    ImportedMesh take(std::string name) {
        ImportedMesh mesh;
        mesh.name = std::move(name);
        mesh.positions = std::move(positions_);
        mesh.corners = std::move(corners_);
        return mesh;
    }

  private:
    // remap_ before the weld: 0 for a vertex no triangle names.
    static constexpr std::uint32_t kUsed = 1;
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    static bool isTriangle(const aiFace& face) { return face.mNumIndices == 3; }

    // The vertices the triangles name, each checked to be in the mesh, and
    // where each block's triangles start among the mesh's.
    void markUsed() {
        std::vector<std::size_t> badFace(faceBlocks_, kNone);
        triangleStarts_.assign(faceBlocks_ + 1, 0);
        forEachBlockOf(mesh_.mNumFaces, kBlock, [&](std::size_t b, Block block) {
            std::size_t triangles = 0;
            for (std::size_t f = block.begin; f < block.end; ++f) {
                const aiFace& face = mesh_.mFaces[f];
                if (!isTriangle(face)) {
                    continue;
                }
                ++triangles;
                for (unsigned k = 0; k < 3; ++k) {
                    if (face.mIndices[k] >= mesh_.mNumVertices) {
                        badFace[b] = f;
                        return;
                    }
                    // Blocks mark the same vertices; all mark them alike.
                    std::atomic_ref(remap_[face.mIndices[k]])
                        .store(kUsed, std::memory_order_relaxed);
                }
            }
            triangleStarts_[b + 1] = triangles;
        });
        if (const std::size_t f = firstFound(badFace, kNone); f != kNone) {
            outsideTheMesh(mesh_.mFaces[f]);
        }
        std::partial_sum(triangleStarts_.begin(), triangleStarts_.end(), triangleStarts_.begin());
    }

    [[noreturn]] void outsideTheMesh(const aiFace& face) const {
        for (unsigned k = 0; k < 3; ++k) {
            if (face.mIndices[k] >= mesh_.mNumVertices) {
                throw ImportFailure("a face of the mesh \"" + std::string(mesh_.mName.C_Str()) +
                                    "\" names vertex " + std::to_string(face.mIndices[k]) +
                                    " of only " + std::to_string(mesh_.mNumVertices));
            }
        }
        throw std::logic_error("no vertex of the face is outside the mesh");
    }

    // The used vertices where the placement puts them, joined by position.
    void weldUsed(const Placement& p) {
        const std::size_t vertices = mesh_.mNumVertices;
        const std::size_t blocks = blockCount(vertices, kBlock);
        std::vector<std::size_t> starts(blocks + 1, 0);
        forEachBlockOf(vertices, kBlock, [&](std::size_t b, Block block) {
            starts[b + 1] = static_cast<std::size_t>(
                std::count(remap_.begin() + static_cast<std::ptrdiff_t>(block.begin),
                           remap_.begin() + static_cast<std::ptrdiff_t>(block.end), kUsed));
        });
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        const std::size_t used = starts[blocks];
        // Scratch left uninitialised: each page is first touched by the thread filling it.
        std::unique_ptr<float[]> placed(new float[3 * used]);
        // Where all are used, the vertices themselves are offered, and welded into remap_.
        std::unique_ptr<std::uint32_t[]> which(used < vertices ? new std::uint32_t[used] : nullptr);
        std::vector<std::size_t> notFinite(blocks, kNone);
        forEachBlockOf(vertices, kBlock, [&](std::size_t b, Block block) {
            std::size_t n = starts[b];
            for (std::size_t v = block.begin; v < block.end; ++v) {
                if (remap_[v] != kUsed) {
                    continue;
                }
                if (!place(mesh_.mVertices[v], p, placed.get() + 3 * n)) {
                    notFinite[b] = v;
                    return;
                }
                if (which) {
                    which[n] = static_cast<std::uint32_t>(v);
                }
                ++n;
            }
        });
        if (const std::size_t v = firstFound(notFinite, kNone); v != kNone) {
            throwNotFinite(mesh_.mVertices[v]);
        }
        if (!which) {
            positions_ = weldPositions(placed.get(), used, remap_.data());
            return;
        }
        std::unique_ptr<std::uint32_t[]> indices(new std::uint32_t[used]);
        positions_ = weldPositions(placed.get(), used, indices.get());
        forEachBlockOf(used, kBlock, [&](std::size_t, Block block) {
            for (std::size_t i = block.begin; i < block.end; ++i) {
                remap_[which[i]] = indices[i];
            }
        });
    }

    // False when a coordinate is not a number or infinite where it ends up.
    static bool place(const aiVector3D& s, const Placement& p, float* out) {
        for (int r = 0; r < 3; ++r) {
            out[r] = static_cast<float>(p.linear[r][0] * s.x + p.linear[r][1] * s.y +
                                        p.linear[r][2] * s.z + p.offset[r]);
            if (!std::isfinite(out[r])) {
                return false;
            }
        }
        return true;
    }

    [[noreturn]] static void throwNotFinite(const aiVector3D& v) {
        char where[96];
        std::snprintf(where, sizeof where, "(%g, %g, %g in the file)", double{v.x}, double{v.y},
                      double{v.z});
        throw ImportFailure(
            "the model has a vertex with coordinates that are not a number or infinite " +
            std::string(where));
    }

    void placeCorners(bool mirrored) {
        corners_ = touchedVector<std::uint32_t>(3 * triangleStarts_[faceBlocks_]);
        forEachBlockOf(mesh_.mNumFaces, kBlock, [&](std::size_t b, Block block) {
            std::uint32_t* out = corners_.data() + 3 * triangleStarts_[b];
            for (std::size_t f = block.begin; f < block.end; ++f) {
                const aiFace& face = mesh_.mFaces[f];
                if (!isTriangle(face)) {
                    continue;
                }
                out[0] = remap_[face.mIndices[0]];
                out[1] = remap_[face.mIndices[mirrored ? 2 : 1]];
                out[2] = remap_[face.mIndices[mirrored ? 1 : 2]];
                out += 3;
            }
        });
    }

    const aiMesh& mesh_;
    std::size_t faceBlocks_;
    std::vector<std::size_t> triangleStarts_;
    std::vector<std::uint32_t> remap_;
    std::vector<float> positions_;
    std::vector<std::uint32_t> corners_;
};

} // namespace

std::vector<MeshInstance> collectInstances(const aiScene& scene) {
    std::vector<MeshInstance> instances;
    if (scene.mRootNode == nullptr) {
        return instances;
    }
    // Depth first with a stack of its own: node trees may be deep.
    std::vector<Pending> pending{{scene.mRootNode, placementOf(scene.mRootNode->mTransformation)}};
    while (!pending.empty()) {
        const Pending here = pending.back();
        pending.pop_back();
        for (unsigned i = 0; i < here.node->mNumMeshes; ++i) {
            const unsigned index = here.node->mMeshes[i];
            if (index >= scene.mNumMeshes || scene.mMeshes[index] == nullptr) {
                continue;
            }
            const aiMesh* mesh = scene.mMeshes[index];
            const char* name =
                mesh->mName.length > 0 ? mesh->mName.C_Str() : here.node->mName.C_Str();
            instances.push_back({mesh, here.placement, name});
        }
        // Children in reverse onto the stack, so they come out in file order.
        for (unsigned c = here.node->mNumChildren; c-- > 0;) {
            const aiNode* child = here.node->mChildren[c];
            pending.push_back(
                {child, compose(here.placement, placementOf(child->mTransformation))});
        }
    }
    return instances;
}

SourceCounts countFaces(const std::vector<MeshInstance>& instances) {
    SourceCounts counts;
    for (const MeshInstance& instance : instances) {
        const aiMesh& mesh = *instance.mesh;
        if (mesh.mPrimitiveTypes == aiPrimitiveType_TRIANGLE) {
            counts.triangles += mesh.mNumFaces;
            continue;
        }
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            (mesh.mFaces[f].mNumIndices == 3 ? counts.triangles : counts.pointsAndLines) += 1;
        }
    }
    return counts;
}

ImportedModel convertInstances(const std::vector<MeshInstance>& instances, const Rotation& toFile,
                               ImportProgress& progress) {
    ImportedModel model;
    const Placement fileFrame{toFile, {}};
    progress.begin("converting", static_cast<long>(instances.size()));
    for (std::size_t i = 0; i < instances.size(); ++i) {
        MeshBuilder builder(instances[i], compose(fileFrame, instances[i].placement));
        model.meshes.push_back(builder.take(instances[i].name));
        progress.advance(static_cast<long>(i + 1));
        if (progress.stopRequested()) {
            throw ImportStopped{};
        }
    }
    return model;
}

} // namespace kwo_import
