#include "scene_conversion.hpp"

#include "vertex_weld.hpp"

#include "scene/vec3.hpp"

#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <limits>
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
    auto row = [&m](int i) { return Vec3d{m[i][0], m[i][1], m[i][2]}; };
    return tripleProduct(row(0), row(1), row(2));
}

struct Pending {
    const aiNode* node;
    Placement placement;
};

// One instance's triangles as one mesh, its vertices joined.
class MeshBuilder {
  public:
    MeshBuilder(const MeshInstance& instance, const Placement& toFile)
        : mesh_(*instance.mesh), used_(mesh_.mNumVertices, kUnused) {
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
    // used_ before the weld: kUnused for a vertex no triangle names.
    static constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();

    static bool isTriangle(const aiFace& face) { return face.mNumIndices == 3; }

    // The vertices the triangles name, each checked to be in the mesh.
    void markUsed() {
        for (unsigned f = 0; f < mesh_.mNumFaces; ++f) {
            const aiFace& face = mesh_.mFaces[f];
            if (!isTriangle(face)) {
                continue;
            }
            ++triangles_;
            for (unsigned k = 0; k < 3; ++k) {
                if (face.mIndices[k] >= mesh_.mNumVertices) {
                    outsideTheMesh(face.mIndices[k]);
                }
                used_[face.mIndices[k]] = 0;
            }
        }
    }

    [[noreturn]] void outsideTheMesh(unsigned index) const {
        throw ImportFailure("a face of the mesh \"" + std::string(mesh_.mName.C_Str()) +
                            "\" names vertex " + std::to_string(index) + " of only " +
                            std::to_string(mesh_.mNumVertices));
    }

    // The used vertices where the placement puts them, joined by position;
    // used_ becomes each vertex's number among the joined ones. They go to
    // the weld a batch at a time, which it looks up together.
    void weldUsed(const Placement& p) {
        constexpr std::size_t kBatch = 256;
        VertexWeld weld(mesh_.mNumVertices);
        float placed[3 * kBatch];
        unsigned which[kBatch];
        std::uint32_t numbers[kBatch];
        std::size_t n = 0;
        const auto weldBatch = [&] {
            weld.numbersOf(placed, n, numbers);
            for (std::size_t i = 0; i < n; ++i) {
                used_[which[i]] = numbers[i];
            }
            n = 0;
        };
        for (unsigned v = 0; v < mesh_.mNumVertices; ++v) {
            if (used_[v] == kUnused) {
                continue;
            }
            if (!place(mesh_.mVertices[v], p, placed + 3 * n)) {
                throwNotFinite(mesh_.mVertices[v]);
            }
            which[n++] = v;
            if (n == kBatch) {
                weldBatch();
            }
        }
        weldBatch();
        positions_ = weld.takePositions();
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
        corners_.reserve(3 * triangles_);
        for (unsigned f = 0; f < mesh_.mNumFaces; ++f) {
            const aiFace& face = mesh_.mFaces[f];
            if (isTriangle(face)) {
                corners_.insert(corners_.end(),
                                {used_[face.mIndices[0]], used_[face.mIndices[mirrored ? 2 : 1]],
                                 used_[face.mIndices[mirrored ? 1 : 2]]});
            }
        }
    }

    const aiMesh& mesh_;
    std::size_t triangles_ = 0;
    std::vector<std::uint32_t> used_;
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
