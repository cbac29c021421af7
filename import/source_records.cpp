/*
 * Turns an assimp scene into plain mesh and instance records, and those records into one byte
 * block and back. recordsOf copies each mesh and walks the node tree for instances; encodeRecords
 * writes the result, while encodeScene makes the same bytes straight from the scene. Both encoders
 * share the head and instance writers, but each writes the mesh part itself, so a change of layout
 * has to be made in both, in decodeRecords and in the size sums. Mesh slots keep the scene's
 * numbering throughout, since instances refer to meshes by index.
 */
#include "source_records.hpp"

#include "imported_model.hpp"
#include "source_scene.hpp"

#include <assimp/scene.h>

#include <cstring>
#include <type_traits>

namespace kwo_import {

namespace {

// Keeps the upper three rows: the first three columns become the linear part and the fourth the
// offset. The bottom row is dropped, so the matrix is taken to be affine.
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

// Copies one mesh, keeping its vertex order so that the face indices stay good. For a mesh marked
// as triangles only, triangleCount is the number of faces even if some lack three corners: 10
// faces, one of them with two corners, give 27 indices, a triangleCount of 10 and pointsAndLines
// of 0. The mesh loop in encodeScene has to follow the same rule.
SourceMesh meshRecord(const aiMesh& mesh) {
    SourceMesh record;
    record.name = mesh.mName.C_Str();
    record.vertices.reserve(3 * std::size_t{mesh.mNumVertices});
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D& p = mesh.mVertices[v];
        record.vertices.insert(record.vertices.end(), {p.x, p.y, p.z});
    }
    const bool allTriangles = mesh.mPrimitiveTypes == aiPrimitiveType_TRIANGLE;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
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

// A node still to be visited, with its placement already composed from the root down, so that no
// walk back up through its parents is needed.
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
        // A copy, not a reference: the pop, and the pushes of children below, would leave a
        // reference dangling.
        const Pending here = pending.back();
        pending.pop_back();
        for (unsigned i = 0; i < here.node->mNumMeshes; ++i) {
            const unsigned index = here.node->mMeshes[i];
            // An instance whose index is out of range or leads to a null mesh is dropped, so the
            // mesh can be dereferenced below and decodeRecords will accept the index.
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

// The bytes of the records: plain values and counted runs of them.
class Writer {
  public:
    void reserve(std::size_t n) { bytes_.reserve(n); }
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <typename T>
    void run(const std::vector<T>& values) {
        value(static_cast<std::uint64_t>(values.size()));
        if (!values.empty()) {
            bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
        }
    }
    void text(const std::string& s) {
        value(static_cast<std::uint64_t>(s.size()));
        bytes_ += s;
    }
    void bytes(const void* data, std::size_t n) {
        if (n > 0) {
            bytes_.append(static_cast<const char*>(data), n);
        }
    }
    std::string take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

// Reads back what Writer wrote, front to back. It only views the bytes, which must outlive it. The
// position never passes the end, because take checks before it moves; the subtractions from the
// size therefore cannot wrap.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    template <typename T>
    T value() {
        T v;
        // Copied rather than read through a cast pointer: after a name of odd length, the next
        // value may lie at an unaligned address.
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }
    template <typename T>
    void run(std::vector<T>& values) {
        // The count is checked before the resize, so a damaged one throws instead of asking for
        // memory far beyond the bytes received.
        const std::uint64_t n = count(sizeof(T));
        values.resize(n);
        if (n > 0) {
            std::memcpy(values.data(), take(n * sizeof(T)), n * sizeof(T));
        }
    }
    void text(std::string& s) {
        const std::uint64_t n = count(1);
        s.assign(take(n), n);
    }
    // A count of items of `size` bytes each, checked against what is left.
    std::uint64_t count(std::size_t size) {
        const auto n = value<std::uint64_t>();
        // Dividing what is left avoids a product that could overflow. With 100 bytes left after
        // the count and items of 4 bytes, 25 pass and 26 throw.
        if (n > (bytes_.size() - at_) / size) {
            broken();
        }
        return n;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

  private:
    const char* take(std::size_t n) {
        if (n > bytes_.size() - at_) {
            broken();
        }
        const char* here = bytes_.data() + at_;
        at_ += n;
        return here;
    }
    [[noreturn]] static void broken() {
        throw ImportFailure("the reader's records came back broken");
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

constexpr std::uint32_t kRecordsMark = 0x52'4F'57'4B; // "KWOR"

} // namespace

Placement compose(const Placement& outer, const Placement& inner) {
    Placement p;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                // Adds onto zeros, which the default initialiser of linear provides.
                p.linear[r][c] += outer.linear[r][k] * inner.linear[k][c];
            }
        }
        // The inner offset goes through the outer linear part before the outer offset is added: an
        // outer that doubles and shifts x by 10 takes an inner x offset of 1 to 10 + 2 * 1 = 12.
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
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        // A null mesh still takes a slot, as an empty record; skipping it would shift the indices
        // of the meshes after it.
        records.meshes.push_back(scene.mMeshes[m] != nullptr ? meshRecord(*scene.mMeshes[m])
                                                             : SourceMesh{});
    }
    records.instances = collectInstances(scene);
    return records;
}

SourceRecords readSourceRecords(const std::filesystem::path& file, ImportProgress& progress) {
    const SourceScene source(file, progress);
    // The records own copies of all they hold, names included, so they stay valid when the scene
    // is destroyed on return.
    return recordsOf(source.scene());
}

namespace {

// The parts of the bytes, written once for records and for a scene.
void writeHead(Writer& out, const std::optional<UpAxis>& up, std::size_t meshes) {
    out.value(kRecordsMark);
    // -1 stands for no recorded axis. Only axis and sign are written; decodeRecords has
    // recordedAxis fill in the rest.
    out.value(static_cast<std::int32_t>(up ? up->axis : -1));
    out.value(static_cast<std::int32_t>(up ? up->sign : 1));
    out.value(static_cast<std::uint64_t>(meshes));
}

void writeInstances(Writer& out, const std::vector<SourceInstance>& instances) {
    out.value(static_cast<std::uint64_t>(instances.size()));
    for (const SourceInstance& instance : instances) {
        out.value(instance.mesh);
        out.value(instance.placement);
        out.text(instance.name);
    }
}

// Has to follow writeInstances field by field: the count, then for each instance the index, the
// placement, the name's length and the name.
std::size_t instancesSize(const std::vector<SourceInstance>& instances) {
    std::size_t size = 8;
    for (const SourceInstance& instance : instances) {
        size += 4 + sizeof(Placement) + 8 + instance.name.size();
    }
    return size;
}

constexpr std::size_t kHeadSize = 4 + 4 + 4 + 8;
// The bytes of one mesh: three counts of 8, what they count, and two closing totals of 8. A name
// of 3 letters with 9 floats and 3 indices takes 8 + 3 + 8 + 36 + 8 + 12 + 16 = 91. The result
// only sets the reserve; a wrong sum would cost memory or time, not change the bytes.
constexpr std::size_t meshSize(std::size_t name, std::size_t floats, std::size_t indices) {
    return 8 + name + 8 + 4 * floats + 8 + 4 * indices + 16;
}

} // namespace

std::string encodeRecords(const SourceRecords& records) {
    // Sized first: the records of a large model are hundreds of megabytes.
    std::size_t size = kHeadSize + instancesSize(records.instances);
    for (const SourceMesh& mesh : records.meshes) {
        size += meshSize(mesh.name.size(), mesh.vertices.size(), mesh.triangles.size());
    }
    Writer out;
    out.reserve(size);
    writeHead(out, records.recordedUp, records.meshes.size());
    for (const SourceMesh& mesh : records.meshes) {
        out.text(mesh.name);
        out.run(mesh.vertices);
        out.run(mesh.triangles);
        out.value(mesh.triangleCount);
        out.value(mesh.pointsAndLines);
    }
    writeInstances(out, records.instances);
    return out.take();
}

std::string encodeScene(const aiScene& scene) {
    static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "vertices go as they are");
    const std::vector<SourceInstance> instances = collectInstances(scene);
    // Faces with three corners in each mesh, counted in a first pass because the index count is
    // written ahead of the indices.
    std::vector<long long> triangles(scene.mNumMeshes, 0);
    std::size_t size = kHeadSize + instancesSize(instances);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        if (mesh == nullptr) {
            size += meshSize(0, 0, 0);
            continue;
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            triangles[m] += mesh->mFaces[f].mNumIndices == 3 ? 1 : 0;
        }
        size += meshSize(mesh->mName.length, 3 * std::size_t{mesh->mNumVertices},
                         3 * static_cast<std::size_t>(triangles[m]));
    }
    Writer out;
    out.reserve(size);
    writeHead(out, recordedUpAxis(scene), scene.mNumMeshes);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        if (mesh == nullptr) {
            // The same 40 zero bytes that encodeRecords writes for an empty SourceMesh: three
            // counts and two totals.
            out.text({});
            out.value(std::uint64_t{0});
            out.value(std::uint64_t{0});
            out.value(0LL);
            out.value(0LL);
            continue;
        }
        out.text(mesh->mName.C_Str());
        out.value(static_cast<std::uint64_t>(3 * std::size_t{mesh->mNumVertices}));
        out.bytes(mesh->mVertices, sizeof(aiVector3D) * mesh->mNumVertices);
        out.value(static_cast<std::uint64_t>(3 * triangles[m]));
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            if (mesh->mFaces[f].mNumIndices == 3) {
                out.bytes(mesh->mFaces[f].mIndices, 3 * sizeof(unsigned));
            }
        }
        const bool allTriangles = mesh->mPrimitiveTypes == aiPrimitiveType_TRIANGLE;
        // Here the face count may differ from triangles[m], which must remain the base of the
        // index count above, as that has to match the indices really written.
        out.value(allTriangles ? static_cast<long long>(mesh->mNumFaces) : triangles[m]);
        out.value(allTriangles ? 0LL : static_cast<long long>(mesh->mNumFaces) - triangles[m]);
    }
    writeInstances(out, instances);
    return out.take();
}

SourceRecords decodeRecords(std::string_view bytes) {
    Reader in(bytes);
    // Checked before anything else is read, so bytes of another kind, or in another byte order,
    // are refused at once.
    if (in.value<std::uint32_t>() != kRecordsMark) {
        throw ImportFailure("the reader's records came back broken");
    }
    SourceRecords records;
    const auto axis = in.value<std::int32_t>();
    const auto sign = in.value<std::int32_t>();
    if (axis > 2) {
        throw ImportFailure("the reader's records came back broken");
    }
    // Any negative axis reads as none recorded, leaving recordedUp empty.
    if (axis >= 0) {
        records.recordedUp = recordedAxis(axis, sign);
    }
    // Each mesh and instance takes at least its counts' bytes.
    records.meshes.resize(in.count(3 * sizeof(std::uint64_t)));
    for (SourceMesh& mesh : records.meshes) {
        in.text(mesh.name);
        in.run(mesh.vertices);
        in.run(mesh.triangles);
        mesh.triangleCount = in.value<long long>();
        mesh.pointsAndLines = in.value<long long>();
    }
    records.instances.resize(in.count(sizeof(Placement)));
    for (SourceInstance& instance : records.instances) {
        instance.mesh = in.value<std::uint32_t>();
        instance.placement = in.value<Placement>();
        in.text(instance.name);
        // Lets users of the records index meshes without a check of their own. It relies on the
        // meshes being read first.
        if (instance.mesh >= records.meshes.size()) {
            throw ImportFailure("the reader's records came back broken");
        }
    }
    // Bytes left over mean that writer and reader disagree on the layout, even though each single
    // read succeeded.
    if (!in.atEnd()) {
        throw ImportFailure("the reader's records came back broken");
    }
    return records;
}

} // namespace kwo_import
