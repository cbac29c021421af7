// What crosses from the reader's child process: the source's records as
// bytes and back, whole or refused; and text quoted from a file, cleaned.
#include "import/clean_text.hpp"
#include "import/imported_model.hpp"
#include "import/records_codec.hpp"
#include "import/source_records.hpp"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace import_test {
namespace {

using kwo_import::SourceRecords;

SourceRecords twoPlacedMeshes() {
    SourceRecords records;
    records.recordedUp = kwo_import::recordedAxis(2, -1);
    kwo_import::SourceMesh tri;
    tri.name = "tri";
    tri.vertices = {0, 0, 0, 1, 0, 0, 0, 1, -0.0f, std::nanf(""), 1e38f, 3};
    tri.triangles = {0, 1, 2, 1, 2, 3};
    tri.triangleCount = 2;
    tri.pointsAndLines = 5;
    records.meshes = {tri, {}};
    kwo_import::Placement moved;
    moved.linear = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    moved.offset = {0.5, -2, 1e300};
    records.instances = {{0, moved, "tri"}, {1, {}, ""}, {0, {}, "again"}};
    return records;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SourceRecords, CrossAsBytesUnchanged) {
    const SourceRecords sent = twoPlacedMeshes();
    const SourceRecords got = kwo_import::decodeRecords(kwo_import::encodeRecords(sent));
    ASSERT_TRUE(got.recordedUp);
    EXPECT_EQ(got.recordedUp->axis, 2);
    EXPECT_EQ(got.recordedUp->sign, -1);
    ASSERT_EQ(got.meshes.size(), 2u);
    EXPECT_EQ(got.meshes[0].name, "tri");
    ASSERT_EQ(got.meshes[0].vertices.size(), sent.meshes[0].vertices.size());
    for (std::size_t i = 0; i < sent.meshes[0].vertices.size(); ++i) {
        EXPECT_TRUE(sameBits(got.meshes[0].vertices[i], sent.meshes[0].vertices[i])) << i;
    }
    EXPECT_EQ(got.meshes[0].triangles, sent.meshes[0].triangles);
    EXPECT_EQ(got.meshes[0].triangleCount, 2);
    EXPECT_EQ(got.meshes[0].pointsAndLines, 5);
    EXPECT_TRUE(got.meshes[1].vertices.empty());
    ASSERT_EQ(got.instances.size(), 3u);
    EXPECT_EQ(got.instances[0].placement.linear, sent.instances[0].placement.linear);
    EXPECT_EQ(got.instances[0].placement.offset, sent.instances[0].placement.offset);
    EXPECT_EQ(got.instances[1].mesh, 1u);
    EXPECT_EQ(got.instances[2].name, "again");
    EXPECT_FALSE(kwo_import::decodeRecords(kwo_import::encodeRecords({})).recordedUp);
}

TEST(SourceRecords, BrokenBytesAreRefused) {
    const std::string whole = kwo_import::encodeRecords(twoPlacedMeshes());
    std::string lyingCount = whole;
    lyingCount[4 + 8 + 8 + 8 + 3 + 7] = '\x7f'; // the first mesh's vertex count, high byte
    std::string badMesh = kwo_import::encodeRecords(twoPlacedMeshes());
    // The last instance names mesh 2 of 2.
    const std::size_t lastInstance = badMesh.size() - (8 + 5) - sizeof(kwo_import::Placement) - 4;
    badMesh[lastInstance] = 2;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", whole.substr(0, whole.size() - 1)},
        {"one byte more", whole + "x"},
        {"another mark", "XXXX" + whole.substr(4)},
        {"a count past the end", lyingCount},
        {"an instance of no mesh", badMesh},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(kwo_import::decodeRecords(c.bytes), kwo_import::ImportFailure) << c.what;
    }
}

// Two meshes, one of triangles only and one with a line among them, the
// first placed twice (by the root and by a moved child), and an up axis.
void fillScene(aiScene& scene) {
    scene.mMetaData = aiMetadata::Alloc(2);
    scene.mMetaData->Set(0, "UpAxis", std::int32_t{2});
    scene.mMetaData->Set(1, "UpAxisSign", std::int32_t{-1});
    scene.mNumMeshes = 2;
    scene.mMeshes = new aiMesh*[2];
    for (unsigned m = 0; m < 2; ++m) {
        aiMesh* mesh = scene.mMeshes[m] = new aiMesh;
        mesh->mName = m == 0 ? "solid" : "";
        mesh->mNumVertices = 4;
        mesh->mVertices = new aiVector3D[4]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, -0.0f, 3}};
        mesh->mNumFaces = 2;
        mesh->mFaces = new aiFace[2];
        mesh->mPrimitiveTypes =
            m == 0 ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_TRIANGLE | aiPrimitiveType_LINE;
        for (unsigned f = 0; f < 2; ++f) {
            aiFace& face = mesh->mFaces[f];
            face.mNumIndices = m == 1 && f == 0 ? 2 : 3;
            face.mIndices = new unsigned[3]{f, 2, 3};
        }
    }
    scene.mRootNode = new aiNode("root");
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    auto* child = new aiNode("child");
    child->mTransformation =
        aiMatrix4x4(aiVector3D(2, 2, 2), aiQuaternion(0.5f, 0, 0), aiVector3D(1, 2, 3));
    child->mNumMeshes = 2;
    child->mMeshes = new unsigned[2]{1, 0};
    scene.mRootNode->addChildren(1, &child);
}

TEST(SourceRecords, ASceneBecomesItsRecords) {
    aiScene scene;
    fillScene(scene);
    const SourceRecords records = kwo_import::recordsOf(scene);
    ASSERT_TRUE(records.recordedUp);
    EXPECT_EQ(records.recordedUp->axis, 2);
    EXPECT_EQ(records.recordedUp->sign, -1);
    ASSERT_EQ(records.meshes.size(), 2u);
    EXPECT_EQ(records.meshes[0].name, "solid");
    EXPECT_TRUE(sameBits(records.meshes[0].vertices[10], -0.0f));
    EXPECT_EQ(records.meshes[0].triangles, (std::vector<std::uint32_t>{0, 2, 3, 1, 2, 3}));
    EXPECT_EQ(records.meshes[0].triangleCount, 2);
    EXPECT_EQ(records.meshes[0].pointsAndLines, 0);
    // The line is left out of the triangles and counted.
    EXPECT_EQ(records.meshes[1].triangles, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(records.meshes[1].triangleCount, 1);
    EXPECT_EQ(records.meshes[1].pointsAndLines, 1);
    // The root's mesh, then the child's in the order it lists them.
    ASSERT_EQ(records.instances.size(), 3u);
    EXPECT_EQ(records.instances[0].mesh, 0u);
    EXPECT_EQ(records.instances[0].name, "solid");
    EXPECT_EQ(records.instances[0].placement.linear, kwo_import::kInPlace.linear);
    EXPECT_EQ(records.instances[1].mesh, 1u);
    EXPECT_EQ(records.instances[1].name, "child"); // the unnamed mesh takes its node's
    EXPECT_EQ(records.instances[2].mesh, 0u);
    for (const std::size_t i : {1u, 2u}) {
        EXPECT_EQ(records.instances[i].placement.offset, (std::array<double, 3>{1, 2, 3}));
    }
}

TEST(CleanText, ControlCharactersBecomeHarmless) {
    const struct {
        std::string text, clean;
    } cases[] = {
        {"plain text, accents: \xc3\xa9t\xc3\xa9", "plain text, accents: \xc3\xa9t\xc3\xa9"},
        {"\x1b]0;title\x07\x1b[2J", "?]0;title??[2J"},
        {"line\nbreak\tand\rtab", "line break and tab"},
        {std::string("nul\0byte", 8), "nul?byte"},
        {"del\x7f", "del?"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 ?31m"},
        {"\xc2\xa0 stays (no-break space)", "\xc2\xa0 stays (no-break space)"},
        {"cut \xc2", "cut \xc2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kwo_import::cleanText(c.text), c.clean);
    }
}

} // namespace
} // namespace import_test
