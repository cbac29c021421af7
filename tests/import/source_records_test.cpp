// What crosses from the reader's child process: the source's records as
// bytes and back, whole or refused; and text quoted from a file, cleaned.
#include "import/clean_text.hpp"
#include "import/imported_model.hpp"
#include "import/source_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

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
