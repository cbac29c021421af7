/*
 * Flattens an assimp scene into plain records. Each mesh is copied once, in the scene's order, and
 * the node tree becomes a list of instances, each holding a mesh index and the whole transform
 * from the root down. The two lists are tied together by that index alone, so the order of the
 * meshes must not change.
 */
#include "source_records.hpp"

#include <assimp/scene.h>

namespace kwo_import {

namespace {

// The upper three rows hold the linear part in columns 0 to 2 and the translation in column 3; the
// fourth row is not kept.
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

SourceMesh meshRecord(const aiMesh& mesh) {
    SourceMesh record;
    record.name = mesh.mName.C_Str();
    record.vertices.reserve(3 * std::size_t{mesh.mNumVertices});
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D& p = mesh.mVertices[v];
        record.vertices.insert(record.vertices.end(), {p.x, p.y, p.z});
    }
    // The types are bit flags, so a mesh that mixes triangles with lines or points fails this
    // test.
    const bool allTriangles = mesh.mPrimitiveTypes == aiPrimitiveType_TRIANGLE;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        // In a mesh marked as triangles only, a face without three indices is not stored, yet
        // triangleCount includes it, so that count can exceed triangles.size() / 3. The indices
        // are copied unchecked; convertInstances() rejects those out of range.
        if (face.mNumIndices == 3) {
            record.triangles.insert(record.triangles.end(),
                                    {face.mIndices[0], face.mIndices[1], face.mIndices[2]});
        } else if (!allTriangles) {
            ++record.pointsAndLines;
        }
    }
    // A mesh marked as triangles only counts all its faces as such.
    record.triangleCount = allTriangles ? static_cast<long long>(mesh.mNumFaces)
                                        : static_cast<long long>(record.triangles.size() / 3);
    return record;
}

// A node still to visit, with its transform already composed from the root down.
struct Pending {
    const aiNode* node;
    Placement placement;
};

std::vector<SourceInstance> collectInstances(const aiScene& scene) {
    std::vector<SourceInstance> instances;
    if (scene.mRootNode == nullptr) {
        return instances;
    }
    // Depth first with a stack of its own: node trees may be deep.
    std::vector<Pending> pending{{scene.mRootNode, placementOf(scene.mRootNode->mTransformation)}};
    while (!pending.empty()) {
        // A copy, since pop_back() and the pushes below would leave a reference dangling.
        const Pending here = pending.back();
        pending.pop_back();
        for (unsigned i = 0; i < here.node->mNumMeshes; ++i) {
            const unsigned index = here.node->mMeshes[i];
            // Keeps every instance's index valid for records.meshes, which countFaces() and
            // placedSize() read without a check.
            if (index >= scene.mNumMeshes || scene.mMeshes[index] == nullptr) {
                continue;
            }
            const aiMesh* mesh = scene.mMeshes[index];
            const char* name =
                mesh->mName.length > 0 ? mesh->mName.C_Str() : here.node->mName.C_Str();
            instances.push_back({index, here.placement, name});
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

} // namespace

// The result applies inner first, then outer. With an outer scale of 2 and offset of 10 and an
// inner offset of 3, the offset becomes 10 + 2 * 3 = 16.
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

SourceRecords recordsOf(const aiScene& scene) {
    SourceRecords records;
    records.recordedUp = recordedUpAxis(scene);
    records.meshes.reserve(scene.mNumMeshes);
    // A null mesh still takes a slot, as an empty record, so that later indices keep matching the
    // scene's.
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        records.meshes.push_back(scene.mMeshes[m] != nullptr ? meshRecord(*scene.mMeshes[m])
                                                             : SourceMesh{});
    }
    records.instances = collectInstances(scene);
    return records;
}

} // namespace kwo_import
