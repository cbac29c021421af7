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
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace import_test {
namespace {

using kwo_import::SourceRecords;

// Values picked to show a lossy crossing: -0.0f and NaN need their exact bits kept, and 1e300 is
// beyond a float's range, so an offset narrowed on the way would not compare equal. The second
// mesh is empty and its instance unnamed, which covers zero lengths. BrokenBytesAreRefused
// computes byte offsets from the names "tri" and "again", so changing either means changing those
// sums.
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

// Plain == would not do: NaN differs from itself, and 0.0f equals -0.0f.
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
    // The sizes must agree before the loop indexes both vectors.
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
    // Records without an up axis must come back without one, not with a default axis.
    EXPECT_FALSE(kwo_import::decodeRecords(kwo_import::encodeRecords({})).recordedUp);
}

// Bytes with one run of them put in place of the same number of others.
std::string withBytes(std::string bytes, std::size_t at, std::string_view put) {
    return bytes.replace(at, put.size(), put);
}

// The records' bytes with the first mesh's name as long as a reader's can
// be, and then one byte longer than that.
std::string withLongName() {
    SourceRecords records = twoPlacedMeshes();
    records.meshes[0].name.assign(4096, 'n');
    std::string bytes = kwo_import::encodeRecords(records);
    const std::uint64_t longer = 4097;
    bytes.replace(20, 8, reinterpret_cast<const char*>(&longer), 8);
    return bytes.insert(28, "n");
}

TEST(SourceRecords, BrokenBytesAreRefusedSayingWhy) {
    const std::string whole = kwo_import::encodeRecords(twoPlacedMeshes());
    SourceRecords partVertex = twoPlacedMeshes();
    partVertex.meshes[0].vertices.pop_back();
    SourceRecords partTriangle = twoPlacedMeshes();
    partTriangle.meshes[0].triangles.push_back(0);
    // Where the first mesh's counts lie: the mark, the axis, the sign, the
    // mesh count, then its name's length and "tri", its 12 floats and 6 corners.
    const std::size_t vertexCount = 4 + 4 + 4 + 8 + 8 + 3;
    const std::size_t faceCount = vertexCount + 8 + 12 * 4 + 8 + 6 * 4;
    const std::string huge("\xff\xff\xff\xff\xff\xff\xff\x7f", 8);
    // The last instance names mesh 2 of 2.
    const std::size_t lastInstance = whole.size() - (8 + 5) - sizeof(kwo_import::Placement) - 4;
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "they end early"},
        {"cut short", whole.substr(0, whole.size() - 1), "a count states more"},
        {"cut in a count", whole.substr(0, 16), "they end early"},
        {"one byte more", whole + "x", "bytes follow them"},
        {"another mark", "XXXX" + whole.substr(4), "another mark"},
        {"an axis past z", withBytes(whole, 4, std::string("\3\0\0\0", 4)), "the up axis is none"},
        {"a sign of 0", withBytes(whole, 8, std::string(4, '\0')), "the up axis is none"},
        {"a mesh count past the end", withBytes(whole, 12, huge), "a count states more"},
        {"a name past the end", withBytes(whole, 20, huge), "a count states more"},
        {"a vertex count past the end", withBytes(whole, vertexCount, huge), "a count states more"},
        {"a name longer than a reader's", withLongName(), "a name is longer than any reader's"},
        {"a part of a vertex", kwo_import::encodeRecords(partVertex), "a part of a vertex"},
        {"a part of a triangle", kwo_import::encodeRecords(partTriangle), "of a triangle"},
        {"a negative face count", withBytes(whole, faceCount, std::string(8, '\xff')),
         "out of range"},
        {"a face count past 2^32", withBytes(whole, faceCount, huge), "out of range"},
        {"an instance of no mesh", withBytes(whole, lastInstance, std::string(1, '\2')),
         "an instance names a mesh that is not there"},
    };
    for (const auto& c : cases) {
        try {
            kwo_import::decodeRecords(c.bytes);
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const kwo_import::ImportFailure& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.why), std::string::npos)
                << c.what << ": " << failure.what();
        }
    }
    // The longest name a reader gives crosses whole; a longer one, cut.
    SourceRecords named = twoPlacedMeshes();
    named.instances[0].name.assign(5000, 'n');
    EXPECT_EQ(kwo_import::decodeRecords(kwo_import::encodeRecords(named)).instances[0].name,
              std::string(4096, 'n'));
}

// Two meshes, one of triangles only and one with a line among them, the
// first placed twice (by the root and by a moved child), and an up axis.
void fillScene(aiScene& scene) {
    // The scene's destructor frees all that is hung on it here, so everything comes from new,
    // new[] or the library's own Alloc.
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
            // The first face of mesh 1 is the line, using indices 0 and 2; its third allocated
            // index goes unused.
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
    // Mesh 1 comes first, so the instances run: root with mesh 0, child with mesh 1, child with
    // mesh 0. The test relies on this when it looks at instances[1].
    child->mMeshes = new unsigned[2]{1, 0};
    // Copies the pointer into the root's own array and sets the child's parent, so the local
    // variable may go out of scope.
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

TEST(CleanText, ControlCharactersAndWhatIsNotUtf8BecomeHarmless) {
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
        {"CJK \xe6\xbc\xa2 and a bird \xf0\x9f\x90\xa6",
         "CJK \xe6\xbc\xa2 and a bird \xf0\x9f\x90\xa6"},
        {"cut \xc2", "cut \\xC2"},
        {"latin-1 caf\xe9!", "latin-1 caf\\xE9!"},
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
        {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
        {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xF4\\x90\\x80\\x80"},
        {"a lone continuation \x80 byte", "a lone continuation \\x80 byte"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kwo_import::cleanText(c.text), c.clean);
    }
}

// The number of characters shown, an escape "\xNN" as one each of its four.
std::size_t shownLength(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

TEST(CleanText, ALongQuoteKeepsItsStartAndItsEnd) {
    const std::string ellipsis = "\xe2\x80\xa6";
    // 200 characters pass whole; one more, and the middle gives way.
    EXPECT_EQ(kwo_import::cleanText(std::string(200, 'a')), std::string(200, 'a'));
    const std::string cut = kwo_import::cleanText(std::string(201, 'a'));
    EXPECT_EQ(shownLength(cut), 200u);
    EXPECT_EQ(cut, std::string(160, 'a') + ellipsis + std::string(39, 'a'));
    // The rest of a 65 MB file quoted in one message: its start, "…", its end.
    std::string file = "zz";
    file += std::string(65'000'000, '\n');
    file += "the end";
    const std::string quoted = kwo_import::cleanText(file);
    EXPECT_EQ(quoted.substr(0, 2), "zz");
    EXPECT_EQ(quoted.substr(quoted.size() - 7), "the end");
    EXPECT_EQ(shownLength(quoted), 200u);
    // A character of several bytes, and an escape, are kept whole or not at all.
    const std::string wide = kwo_import::cleanText(std::string(300, '\xff'));
    EXPECT_EQ(wide.substr(0, 8), "\\xFF\\xFF");
    EXPECT_EQ(wide.find(ellipsis), 160u);
    EXPECT_LE(shownLength(wide), 200u);
    std::string letters;
    for (int i = 0; i < 300; ++i) {
        letters += "\xc3\xa9";
    }
    const std::string kept = kwo_import::cleanText(letters);
    EXPECT_EQ(kept, [&] {
        std::string expected;
        for (int i = 0; i < 160; ++i) {
            expected += "\xc3\xa9";
        }
        expected += ellipsis;
        for (int i = 0; i < 39; ++i) {
            expected += "\xc3\xa9";
        }
        return expected;
    }());
}

} // namespace
} // namespace import_test
