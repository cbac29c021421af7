// The real models of ../shared/import-models, each imported and read back
// with the effect's reader. The triangle counts are those of the corpus's
// INDEX.md (n-gons counted as fans of triangles).
#include "read_back.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <ostream>

namespace import_test {
namespace {

struct RealModel {
    const char* file;
    long long triangles;
};

const RealModel kModels[] = {
    {"obj/teapot.obj", 6320},
    {"obj/suzanne.obj", 968}, // quads and triangles
    {"obj/stanford-bunny.obj", 69451},
    {"obj/ogre.obj", 124008},
    {"obj/box.obj", 12},
    {"obj/negative_indices.obj", 12},
    {"obj/concave_polygon/concave_polygon.obj", 64}, // one 66-corner face that touches itself
    {"obj/spider/spider.obj", 1368},
    {"stl/Spider_ascii.stl", 1368},
    {"stl/Spider_binary.stl", 1368},
    {"stl/idler_riser.STL", 1572}, // binary, though its header starts with "solid"
    {"ply/bun_zipper.ply", 69451},
    {"ply/cycloidal.ply", 43368},
    {"ply/igea.ply", 268686}, // triangle strips, joins included in INDEX.md's count
    {"gltf/Box/Box.gltf", 12},
    {"gltf/TestScene/TestScene.gltf", 1096}, // nine nodes, one mesh placed twice
    {"gltf/Duck.glb", 4212},
    {"dae/duck.dae", 4212},
    {"3ds/jeep1.3ds", 2032},
    {"off/Wuson.off", 3732},
};

void PrintTo(const RealModel& model, std::ostream* out) {
    *out << model.file;
}

// The real models are not part of the project: the tests skip where they are
// absent, unless ORX_REQUIRE_SHARED is set (the test command sets it).
class RealModelFolder : public testing::Test {
  protected:
    void SetUp() override {
        if (!fs::is_directory(sharedModels())) {
            ASSERT_EQ(std::getenv("ORX_REQUIRE_SHARED"), nullptr)
                << sharedModels() << " is missing";
            GTEST_SKIP() << "no real models here: " << sharedModels()
                         << " is missing (it comes with the project's shared folder)";
        }
    }
};

class RealModels : public RealModelFolder, public testing::WithParamInterface<RealModel> {};
using RealModelPairs = RealModelFolder;

TEST_P(RealModels, ImportReadBackAndStayInTheFrame) {
    const RealModel& m = GetParam();
    const TempFolder folder;
    const fs::path out = folder / "model.asc";
    const kwo_import::ImportReport report = importQuietly(sharedModels() / m.file, out);
    const ReadModel model = readBack(out);
    ASSERT_EQ(model.failure, "");
    // A strip's joins name a vertex twice and are not faces.
    if (std::string(m.file) != "ply/igea.ply") {
        EXPECT_EQ(report.sourceTriangles, m.triangles);
    } else {
        EXPECT_LE(report.sourceTriangles, m.triangles);
        EXPECT_GT(report.sourceTriangles, m.triangles * 99 / 100);
    }
    EXPECT_EQ(report.faces, report.sourceTriangles - report.zeroArea);
    EXPECT_EQ(model.faceCount(), report.faces);
    EXPECT_EQ(static_cast<long long>(model.meshes.size()), report.meshes);
    forEachVertexOverTurn(model, [&](int degrees, const Vec& view) {
        const Pixel p = pixelOf(view);
        ASSERT_TRUE(view.z > 0 && p.x >= 0 && p.x <= 639 && p.y >= 0 && p.y <= 479)
            << "a vertex at (" << p.x << ", " << p.y << ") at " << degrees << " degrees";
    });
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealModels, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<RealModel>& info) {
                             std::string name = fs::path(info.param.file).filename().string();
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_F(RealModelPairs, TheSameMeshInTwoFormatsImportsAlike) {
    const TempFolder folder;
    const auto faces = [&](const char* file) {
        const kwo_import::ImportReport r = importQuietly(sharedModels() / file, folder / "m.asc");
        return std::pair(r.vertices, r.faces);
    };
    EXPECT_EQ(faces("obj/stanford-bunny.obj"), faces("ply/bun_zipper.ply"));
    EXPECT_EQ(faces("stl/Spider_ascii.stl"), faces("stl/Spider_binary.stl"));
    EXPECT_EQ(faces("gltf/Duck.glb"), faces("dae/duck.dae"));
}

} // namespace
} // namespace import_test
