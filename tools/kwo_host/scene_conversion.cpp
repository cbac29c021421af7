/*
 * Flattens an assimp node tree into separate meshes whose vertices are already in the output's
 * frame. The tree walk yields one instance per mesh reference, with the transforms of its
 * ancestors multiplied in; the instances can then be counted or converted. Conversion gives each
 * instance its own builder, which marks the vertices its triangles use, places and welds those,
 * and rewrites the corners to the welded indices. Instances point into the scene, so it must
 * outlive their use.
 */
#include "scene_conversion.hpp"

#include "vertex_weld.hpp"

#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace kwo_import {

namespace {

// The fourth column is the translation; the bottom row is dropped, so the transform is taken as
// affine.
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
        // The inner offset passes through the outer linear part: with an outer scale of 2 and
        // offset 10, an inner offset of 3 becomes 10 + 2 * 3 = 16.
        p.offset[r] = outer.offset[r];
        for (int k = 0; k < 3; ++k) {
            p.offset[r] += outer.linear[r][k] * inner.offset[k];
        }
    }
    return p;
}

// Negative when the matrix mirrors, which is what add() asks of it.
double determinant(const Rotation& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A node still to visit, with its own transform already composed with those of its ancestors.
struct Pending {
    const aiNode* node;
    Placement placement;
};

// Faces of one or more instances into one mesh, their vertices joined.
class MeshBuilder {
  public:
    explicit MeshBuilder(std::size_t expectedVertices) : weld_(expectedVertices) {}

    // The order matters: markUsed() checks the indices and resets remap_, weldUsed() fills it with
    // welded indices, and the loop below then reads it unchecked. Faces without exactly three
    // indices are skipped, while a triangle whose corners weld together is kept.
    void add(const MeshInstance& instance, const Placement& toFile) {
        const aiMesh& mesh = *instance.mesh;
        corners_.reserve(corners_.size() + 3 * std::size_t{mesh.mNumFaces});
        markUsed(mesh);
        weldUsed(mesh, toFile);
        const bool mirrored = determinant(toFile.linear) < 0.0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) {
                continue;
            }
            const std::uint32_t a = remap_[face.mIndices[0]];
            const std::uint32_t b = remap_[face.mIndices[1]];
            const std::uint32_t c = remap_[face.mIndices[2]];
            // A mirroring placement turns the winding round, so two corners are swapped to keep
            // the front side: 0, 1, 2 becomes 0, 2, 1.
            corners_.insert(corners_.end(), {a, mirrored ? c : b, mirrored ? b : c});
        }
    }

    // Ends the builder's use: the weld's table would still refer to positions that have been moved
    // out.
    ImportedMesh take(std::string name) {
        ImportedMesh mesh;
        mesh.name = std::move(name);
        mesh.positions = weld_.takePositions();
        mesh.corners = std::move(corners_);
        return mesh;
    }

  private:
    static constexpr std::uint32_t kUnset = std::numeric_limits<std::uint32_t>::max();

    // The vertices the triangles name, each checked to be in the mesh.
    void markUsed(const aiMesh& mesh) {
        remap_.assign(mesh.mNumVertices, kUnset);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) {
                continue;
            }
            for (unsigned k = 0; k < 3; ++k) {
                if (face.mIndices[k] >= mesh.mNumVertices) {
                    throw ImportFailure("a face of the mesh \"" + std::string(mesh.mName.C_Str()) +
                                        "\" names vertex " + std::to_string(face.mIndices[k]) +
                                        " of only " + std::to_string(mesh.mNumVertices));
                }
                // Just a mark that differs from kUnset; weldUsed() puts the real index here.
                remap_[face.mIndices[k]] = 0;
            }
        }
    }

    // The used vertices where the placement puts them, joined by position, a
    // block at a time so that nothing large is held on the way.
    void weldUsed(const aiMesh& mesh, const Placement& p) {
        constexpr std::size_t kBlock = 1024;
        float placed[3 * kBlock];
        unsigned which[kBlock];
        std::uint32_t indices[kBlock];
        std::size_t n = 0;
        // Joins the block gathered so far; `which` leads each result back to its vertex in the
        // source mesh.
        auto flush = [&] {
            weld_.indicesOf(placed, n, indices);
            for (std::size_t i = 0; i < n; ++i) {
                remap_[which[i]] = indices[i];
            }
            n = 0;
        };
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            if (remap_[v] == kUnset) {
                continue;
            }
            const aiVector3D& s = mesh.mVertices[v];
            for (int r = 0; r < 3; ++r) {
                const auto value = static_cast<float>(p.linear[r][0] * s.x + p.linear[r][1] * s.y +
                                                      p.linear[r][2] * s.z + p.offset[r]);
                // Tested after placement, so a vertex that is finite in the file but leaves the
                // range of float once transformed fails too. Unused vertices do not get this far
                // and cannot fail the model.
                if (!std::isfinite(value)) {
                    notFinite(s);
                }
                placed[3 * n + r] = value;
            }
            which[n++] = v;
            if (n == kBlock) {
                flush();
            }
        }
        // The last, partly filled block; with n at 0 this does nothing.
        flush();
    }

    [[noreturn]] static void notFinite(const aiVector3D& v) {
        char where[96];
        std::snprintf(where, sizeof where, "(%g, %g, %g in the file)", double{v.x}, double{v.y},
                      double{v.z});
        throw ImportFailure(
            "the model has a vertex with coordinates that are not a number or infinite " +
            std::string(where));
    }

    VertexWeld weld_;
    // Per source vertex of the mesh being added: kUnset if no triangle uses it, else its index in
    // weld_. It is refilled on each add(), while weld_ and corners_ accumulate.
    std::vector<std::uint32_t> remap_;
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
        // A copy, because the pushes below may reallocate the stack.
        const Pending here = pending.back();
        pending.pop_back();
        for (unsigned i = 0; i < here.node->mNumMeshes; ++i) {
            const unsigned index = here.node->mMeshes[i];
            // A reference to a mesh the scene does not have is passed over, and the rest of the
            // node still counts.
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
        // With triangles as the sole primitive type the face count is enough; otherwise each face
        // is looked at. A mesh placed twice counts twice, as it is converted twice.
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
    // Used as the outer placement, so an instance is first put in the scene and then turned into
    // the file's frame.
    const Placement fileFrame{toFile, {}};
    progress.begin("converting", static_cast<long>(instances.size()));
    for (std::size_t i = 0; i < instances.size(); ++i) {
        // A fresh builder per instance means vertices are not joined across instances, and mesh i
        // of the model comes from instance i, even if it has no triangles.
        MeshBuilder builder(instances[i].mesh->mNumVertices);
        builder.add(instances[i], compose(fileFrame, instances[i].placement));
        model.meshes.push_back(builder.take(instances[i].name));
        progress.advance(static_cast<long>(i + 1));
        // Looked at once per instance, so a large mesh is finished before a stop takes effect; the
        // throw discards the model built so far.
        if (progress.stopRequested()) {
            throw ImportStopped{};
        }
    }
    return model;
}

} // namespace kwo_import
