// The seeds of reply_fuzz, written by the reader's child's own encoder and
// framing: replies a reader sends, whole.
//   reply_seeds DIR
#include "import/records_codec.hpp"
#include "kwo_host/fence_reply.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

kwo_import::SourceMesh squareOf(const char* name) {
    kwo_import::SourceMesh mesh;
    mesh.name = name;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    mesh.triangleCount = 2;
    return mesh;
}

kwo_import::SourceRecords oneSquare() {
    kwo_import::SourceRecords records;
    records.meshes = {squareOf("square")};
    records.instances = {{0, kwo_import::kInPlace, "square"}};
    return records;
}

// Two meshes, the first placed twice (once turned, moved and mirrored), an
// up axis recorded, a line among the faces.
kwo_import::SourceRecords placedTwice() {
    kwo_import::SourceRecords records = oneSquare();
    records.recordedUp = kwo_import::recordedAxis(2, -1);
    kwo_import::SourceMesh tent = squareOf("tent");
    tent.vertices.insert(tent.vertices.end(), {0.5f, 0.5f, 1});
    tent.triangles = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    tent.triangleCount = 4;
    tent.pointsAndLines = 1;
    records.meshes.push_back(tent);
    kwo_import::Placement turned;
    turned.linear = {{{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    turned.offset = {2, 0, 1};
    records.instances.push_back({1, turned, "tent"});
    records.instances.push_back({0, turned, ""});
    return records;
}

// A face that names a vertex the mesh does not have.
kwo_import::SourceRecords outsideItsMesh() {
    kwo_import::SourceRecords records = oneSquare();
    records.meshes[0].triangles.back() = 7;
    return records;
}

void write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string framed(char kind, const std::string& body) {
    return kwo_host::replyHead(kind, body) + body;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reply_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using kwo_import::encodeRecords;
    write(folder / "one_square", framed(kwo_host::kRecordsReply, encodeRecords(oneSquare())));
    write(folder / "placed_twice", framed(kwo_host::kRecordsReply, encodeRecords(placedTwice())));
    write(folder / "outside_its_mesh",
          framed(kwo_host::kRecordsReply, encodeRecords(outsideItsMesh())));
    write(folder / "no_meshes", framed(kwo_host::kRecordsReply, encodeRecords({})));
    write(folder / "failure",
          framed(kwo_host::kFailureReply, "assimp cannot read it: \"Unexpected end of file\""));
    return 0;
}
