// libFuzzer entry: the import's own steps after the foreign reader. The bytes
// are a PLY file for our reader or, decoded below, a small scene of meshes
// and nodes such as assimp hands over; its records cross as the reader's
// child sends them and go through the conversion, the fit and the writer,
// and what is written must read back with the effect's reader. Run for example
//   build/linux-fuzz/tests/fuzz/import_fuzz -max_total_time=120 tests/fuzz/corpus/import
//
// The first byte: bit 0, the rest is a PLY file; bit 1, fit the model;
// bits 2-3, the up axis (0 guessed from the extension, else x, y, z); bit 4,
// the extension is .stl rather than .obj; bits 5-7, a face limit (0 none,
// else 4^k). A scene is then, each value one byte unless said:
//   meshes (1 + n % 4), each: primitive (1 + n % 3 corners), vertices
//   (1 + n % 32), faces (1 + n % 32), a name (n % 96 bytes), the vertices as
//   three little-endian 32-bit floats each, and the faces' corners (n %
//   vertices each);
//   nodes (1 + n % 8), each: parent (n % its index; the first is the root),
//   a name (n % 96 bytes), 12 signed bytes / 32 as its 3 x 4 transform, and
//   meshes (n % 3, each n % meshes).
// Past the end every byte reads as 0.
#include "import/asc_writer.hpp"
#include "import/model_import.hpp"
#include "import/ply_reader.hpp"
#include "import/records_codec.hpp"
#include "import/source_records.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"

#include <assimp/scene.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

    float nextFloat() {
        std::uint8_t raw[4];
        for (std::uint8_t& b : raw) {
            b = next();
        }
        const std::uint32_t bits =
            raw[0] | raw[1] << 8 | raw[2] << 16 | std::uint32_t{raw[3]} << 24;
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    aiString nextName() {
        std::string text(next() % 96, '\0');
        for (char& c : text) {
            c = static_cast<char>(next());
        }
        aiString name;
        name.Set(text);
        return name;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

aiMesh* decodeMesh(Bytes& in) {
    auto* mesh = new aiMesh();
    const unsigned corners = 1 + in.next() % 3;
    mesh->mPrimitiveTypes = corners == 1   ? aiPrimitiveType_POINT
                            : corners == 2 ? aiPrimitiveType_LINE
                                           : aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 1 + in.next() % 32;
    mesh->mNumFaces = 1 + in.next() % 32;
    mesh->mName = in.nextName();
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        const float x = in.nextFloat();
        const float y = in.nextFloat();
        mesh->mVertices[v] = aiVector3D(x, y, in.nextFloat());
    }
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = corners;
        face.mIndices = new unsigned[corners];
        for (unsigned c = 0; c < corners; ++c) {
            face.mIndices[c] = in.next() % mesh->mNumVertices;
        }
    }
    return mesh;
}

aiNode* decodeNode(Bytes& in, unsigned meshes) {
    auto* node = new aiNode();
    node->mName = in.nextName();
    ai_real* cells = &node->mTransformation.a1;
    for (int i = 0; i < 12; ++i) {
        cells[i] = static_cast<ai_real>(static_cast<std::int8_t>(in.next())) / 32;
    }
    node->mNumMeshes = in.next() % 3;
    node->mMeshes = new unsigned[node->mNumMeshes];
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
        node->mMeshes[m] = in.next() % meshes;
    }
    return node;
}

void adopt(aiNode* parent, aiNode* child) {
    auto** children = new aiNode*[parent->mNumChildren + 1];
    std::copy_n(parent->mChildren, parent->mNumChildren, children);
    children[parent->mNumChildren++] = child;
    delete[] parent->mChildren;
    parent->mChildren = children;
    child->mParent = parent;
}

std::unique_ptr<aiScene> decodeScene(Bytes& in) {
    auto scene = std::make_unique<aiScene>();
    scene->mNumMeshes = 1 + in.next() % 4;
    scene->mMeshes = new aiMesh*[scene->mNumMeshes];
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        scene->mMeshes[m] = decodeMesh(in);
    }
    const unsigned count = 1 + in.next() % 8;
    std::vector<aiNode*> nodes;
    for (unsigned n = 0; n < count; ++n) {
        const unsigned parent = n == 0 ? 0 : in.next() % n;
        nodes.push_back(decodeNode(in, scene->mNumMeshes));
        if (n > 0) {
            adopt(nodes[parent], nodes.back());
        }
    }
    scene->mRootNode = nodes.front();
    return scene;
}

kwo_import::ImportOptions optionsOf(std::uint8_t flags) {
    kwo_import::ImportOptions options;
    options.fit = (flags & 2) != 0;
    if (const int axis = flags >> 2 & 3; axis != 0) {
        options.up = kwo_import::UpAxis{axis - 1, 1, "fuzz"};
    }
    if (const int k = flags >> 5; k != 0) {
        options.faces = 1LL << (2 * k);
    }
    return options;
}

// What is written must be a model file the effect reads.
void requireReadBack(const kwo_import::ImportedModel& model, kwo_import::ImportProgress& progress) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return;
    }
    kwo_import::writeAsc(model, file, progress);
    std::rewind(file);
    Scene scene;
    ShadeMode mode = shade::wireFrame;
    const char* failure = readScene(scene, file, mode);
    std::fclose(file);
    if (failure != nullptr) {
        std::fprintf(stderr, "the written model does not read back: %s\n", failure);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The effect's reader reports on standard output.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    Bytes in(data + 1, size - 1);
    kwo_import::ImportProgress progress;
    try {
        const kwo_import::SourceRecords read =
            (flags & 1) != 0 ? kwo_import::readPlyBytes(
                                   std::string(reinterpret_cast<const char*>(data + 1), size - 1))
                             : kwo_import::recordsOf(*decodeScene(in));
        const kwo_import::SourceRecords records =
            kwo_import::decodeRecords(kwo_import::encodeRecords(read));
        const std::string extension = (flags & 1) != 0    ? ".ply"
                                      : (flags & 16) != 0 ? ".stl"
                                                          : ".obj";
        kwo_import::ImportReport report;
        const kwo_import::ImportedModel model = kwo_import::prepareModel(
            records, extension, "fuzz", optionsOf(flags), report, progress);
        requireReadBack(model, progress);
    } catch (const kwo_import::ImportFailure&) {
    }
    return 0;
}
