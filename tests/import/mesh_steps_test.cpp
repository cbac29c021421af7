// The import's steps one by one: joining vertices, turning meshes right side
// out, simplifying, the fit's scale and the file that replaces another only
// when whole. (The circle the turning axis goes through: enclosing_circle_test.cpp.)
#include "files/replacing_file.hpp"
#include "import/frame_fit.hpp"
#include "import/mesh_orientation.hpp"
#include "import/mesh_simplification.hpp"
#include "import/up_axis.hpp"
#include "import/vertex_weld.hpp"
#include "read_back.hpp"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <random>

namespace import_test {
namespace {

using kwo_import::ImportedMesh;
using kwo_import::ImportedModel;

// A closed box of 12 triangles, wound counter-clockwise outside.
ImportedMesh box(float sx = 1, float sy = 1, float sz = 1) {
    // The arguments are half extents, so box() is 2 x 2 x 2 with volume 8, and box(1, 1, 3) is 6
    // tall on the third axis.
    ImportedMesh mesh;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the signs: 4 for x, 2 for y, 1 for z. Vertex 5 (binary 101) is (sx,
        // -sy, sz). The quads below are written against this numbering, so the two must change
        // together.
        mesh.positions.insert(mesh.positions.end(),
                              {i & 4 ? sx : -sx, i & 2 ? sy : -sy, i & 1 ? sz : -sz});
    }
    // Seen from outside, each quad's corners run counter-clockwise. The first is the -x side: from
    // vertex 0, edges (0, 0, 2) and (0, 2, 2) have the cross product (-4, 0, 0), which points out.
    const std::uint32_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : quads) {
        // Split along the diagonal q[0] to q[2]. The two triangles run along it in opposite
        // directions, which the closedness tests rely on.
        mesh.corners.insert(mesh.corners.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    return mesh;
}

// A torus of n x n quads about the third axis: a closed surface with an outline.
ImportedMesh torus(int n) {
    ImportedMesh mesh;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // a goes round the ring and b round the tube. The ring's radius is 1 and the tube's
            // 0.4, so the surface reaches 1.4 from the axis and 0.4 above and below it.
            const double a = 2 * std::numbers::pi * i / n;
            const double b = 2 * std::numbers::pi * j / n;
            const double r = 1.0 + 0.4 * std::cos(b);
            mesh.positions.insert(mesh.positions.end(), {static_cast<float>(r * std::cos(a)),
                                                         static_cast<float>(r * std::sin(a)),
                                                         static_cast<float>(0.4 * std::sin(b))});
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const auto at = [n](int ii, int jj) {
                // Vertex (i, j) is number i * n + j. The remainders join the last row and column
                // to the first, so no seam is left open: for n = 80, at(80, 0) is vertex 0 again.
                return static_cast<std::uint32_t>((ii % n) * n + jj % n);
            };
            // Two triangles for each of the n x n quads, 2 * n * n in all. The order a, then b,
            // makes the normals point out of the tube.
            mesh.corners.insert(mesh.corners.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1),
                                                     at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return mesh;
}

// The three lows come first, then the three highs, so axis k has its low at k and its high at k +
// 3. A mesh without positions gives infinities.
std::array<float, 6> boundsOf(const ImportedMesh& mesh) {
    std::array<float, 6> b{INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        b[i % 3] = std::min(b[i % 3], mesh.positions[i]);
        b[3 + i % 3] = std::max(b[3 + i % 3], mesh.positions[i]);
    }
    return b;
}

TEST(VertexWeld, JoinsEqualPositionsOnlyAndKeepsFirstSeenOrder) {
    std::vector<float> xyz = {1,     2,    3,     0.0f, -0.0f, 0.0f,
                              -0.0f, 0.0f, -0.0f, 1,    2,     std::nextafter(3.0f, 4.0f)};
    for (int i = 0; i < 1000; ++i) {
        xyz.insert(xyz.end(), {static_cast<float>(i), 5, 5});
    }
    xyz.insert(xyz.end(), {1, 2, 3, 999, 5, 5});
    const kwo_import::WeldedPositions w = kwo_import::weldPositions(xyz);
    // Zero and minus zero are one place.
    EXPECT_EQ(std::vector<std::uint32_t>(w.numbers.begin(), w.numbers.begin() + 4),
              (std::vector<std::uint32_t>{0, 1, 1, 2}));
    for (std::uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(w.numbers[4 + i], 3 + i) << i;
    }
    EXPECT_EQ(w.numbers[1004], 0u);
    EXPECT_EQ(w.numbers[1005], 1002u);
    ASSERT_EQ(w.positions.size(), 3u * 1003);
    EXPECT_EQ(std::signbit(w.positions[3]) || std::signbit(w.positions[4]), false);
    EXPECT_EQ(w.positions[3 * 1002], 999.0f);
}

TEST(VertexWeld, GivesWhatOnePassInOrderGives) {
    // New positions among ones met long before, each zero now plus, now
    // minus, through many growths of the table: numbered as a map in one
    // pass numbers them.
    std::mt19937 pick(7);
    std::vector<float> xyz;
    for (int k = 0; k < 200000; ++k) {
        const int p = pick() % 3 == 0 ? k : static_cast<int>(pick() % (k + 1));
        const float zero = pick() % 2 == 0 ? 0.0f : -0.0f;
        xyz.insert(xyz.end(), {static_cast<float>(p % 97), static_cast<float>(p / 97), zero});
    }
    std::map<std::array<float, 3>, std::uint32_t> seen;
    std::vector<std::uint32_t> expected;
    std::vector<float> expectedPositions;
    for (std::size_t i = 0; i < xyz.size(); i += 3) {
        const std::array<float, 3> p = {xyz[i] + 0.0f, xyz[i + 1] + 0.0f, xyz[i + 2] + 0.0f};
        const auto [at, isNew] = seen.emplace(p, static_cast<std::uint32_t>(seen.size()));
        if (isNew) {
            expectedPositions.insert(expectedPositions.end(), p.begin(), p.end());
        }
        expected.push_back(at->second);
    }
    const kwo_import::WeldedPositions w = kwo_import::weldPositions(xyz);
    EXPECT_EQ(w.numbers, expected);
    EXPECT_EQ(w.positions, expectedPositions);
    EXPECT_FALSE(std::any_of(w.positions.begin(), w.positions.end(),
                             [](float v) { return std::signbit(v); }));
}

TEST(UpAxis, GuessedFromTheFileOrItsFormat) {
    const struct {
        const char* extension;
        int recorded;     // -1: no record
        int recordedSign; // 0: no sign recorded
        const char* axis;
    } cases[] = {
        {".stl", -1, 0, "z"}, {".obj", -1, 0, "y"}, {".gltf", -1, 0, "y"},
        {".3ds", -1, 0, "y"}, {".fbx", 2, 1, "z"},  {".fbx", 2, -1, "-z"},
        {".fbx", 0, 0, "x"},  {".fbx", 7, 0, "y"}, // no such axis: the habit again
    };
    for (const auto& c : cases) {
        aiScene scene;
        if (c.recorded >= 0) {
            scene.mMetaData = aiMetadata::Alloc(c.recordedSign != 0 ? 2 : 1);
            scene.mMetaData->Set(0, "UpAxis", std::int32_t{c.recorded});
            if (c.recordedSign != 0) {
                scene.mMetaData->Set(1, "UpAxisSign", std::int32_t{c.recordedSign});
            }
        }
        EXPECT_EQ(kwo_import::axisName(
                      kwo_import::guessUpAxis(kwo_import::recordedUpAxis(scene), c.extension)),
                  c.axis)
            << c.extension << " recording " << c.recorded;
    }
}

TEST(UpAxis, TurnsTheUpAxisToTheThirdWithoutMirroring) {
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {1, -1}) {
            const kwo_import::Rotation r = kwo_import::toFileFrame({axis, sign, ""});
            // The determinant by the first row. A rotation has 1, while a matrix that also mirrors
            // has -1 and would turn the model's faces inside out.
            const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                               r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                               r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
            EXPECT_EQ(det, 1.0) << axis << " " << sign;
            // The third row must pick out the up axis with its sign. For axis 1 and sign -1, up is
            // (0, -1, 0), and r[2][1] = -1 takes it to a third coordinate of +1.
            EXPECT_EQ(r[2][axis], sign) << "the up axis is not the third coordinate";
        }
    }
}

TEST(MeshOrientation, TurnsClosedInsideOutMeshesOnly) {
    ImportedMesh outward = box();
    EXPECT_TRUE(kwo_import::isClosed(outward));
    // The exact volume is 8; the bound leaves room for rounding. The sign tells the winding:
    // positive when the faces point out, negative when they point in.
    EXPECT_GT(kwo_import::signedVolume(outward), 7.99);
    EXPECT_FALSE(kwo_import::turnRightSideOut(outward));

    ImportedMesh inward = box();
    kwo_import::reverseWinding(inward);
    EXPECT_LT(kwo_import::signedVolume(inward), -7.99);
    EXPECT_TRUE(kwo_import::turnRightSideOut(inward));
    // Turning must restore the corners in their very order, not merely some outward winding: the
    // repair undoes reverseWinding exactly.
    EXPECT_EQ(inward.corners, box().corners);

    // Without one face the box has no inside: it is left as it is.
    ImportedMesh open = box();
    // Wound inward first, so that a repair that ignored the gap would change the corners and be
    // caught by the comparison below.
    kwo_import::reverseWinding(open);
    open.corners.resize(open.corners.size() - 3);
    const std::vector<std::uint32_t> before = open.corners;
    EXPECT_FALSE(kwo_import::isClosed(open));
    EXPECT_FALSE(kwo_import::turnRightSideOut(open));
    EXPECT_EQ(open.corners, before);

    // Two faces along one edge the same way: not a consistent surface.
    ImportedMesh clashing = box();
    // Turns only the first triangle, from 0, 1, 3 to 0, 3, 1. It now runs from 0 to 3, just as its
    // neighbour 0, 3, 2 does, where a consistent surface has opposite directions.
    std::swap(clashing.corners[1], clashing.corners[2]);
    EXPECT_FALSE(kwo_import::isClosed(clashing));
}

TEST(MeshSimplification, LeavesAtMostTheFacesAskedForAndKeepsTheOutline) {
    const ImportedMesh fine = torus(80); // 12 800 faces
    for (const std::size_t faces : {5000u, 1000u, 100u}) {
        ImportedMesh mesh = fine;
        kwo_import::simplifyMesh(mesh, faces);
        EXPECT_LE(mesh.faceCount(), faces);
        // The lower bound is 80 percent of the request, 4000 faces for 5000. Without it, a
        // simplifier that threw everything away would pass the check above.
        EXPECT_GE(mesh.faceCount(), faces * 8 / 10) << "far fewer faces than asked for";
        for (const std::uint32_t corner : mesh.corners) {
            // An assertion, not an expectation: a corner out of range would index past the end of
            // the vector below, so the test has to stop here.
            ASSERT_LT(corner, mesh.vertexCount());
        }
        std::vector<bool> named(mesh.vertexCount(), false);
        for (const std::uint32_t corner : mesh.corners) {
            named[corner] = true;
        }
        EXPECT_TRUE(std::all_of(named.begin(), named.end(), [](bool b) { return b; }))
            << "vertices no face names are left";
        const auto was = boundsOf(fine);
        const auto now = boundsOf(mesh);
        for (int k = 0; k < 6; ++k) {
            // Each side may move by 5 percent of the extent on its own axis: 0.14 across the ring,
            // 2.8 wide, and 0.04 along the axis, 0.8 high. k % 3 finds the axis for lows and highs
            // alike.
            EXPECT_NEAR(now[k], was[k], 0.05 * (was[k % 3 + 3] - was[k % 3])) << faces;
        }
    }
}

TEST(MeshSimplification, SharesTheFacesOutAmongTheMeshes) {
    ImportedModel model;
    model.meshes = {torus(40), torus(20), box()}; // 3 200, 800 and 12 faces
    // 2 000 x 3 200 / 4 012 is 1 595 and 860/4 012, 2 000 x 800 / 4 012 is
    // 398 and 3 224/4 012, 2 000 x 12 / 4 012 is 5 and 3 940/4 012: the two
    // faces left over go to the box and the smaller torus.
    EXPECT_EQ(kwo_import::faceShares(model, 2000), (std::vector<std::size_t>{1595, 399, 6}));
    ImportedModel halved = model;
    kwo_import::simplifyModel(halved, 2000);
    EXPECT_LE(halved.faceCount(), 2000);
    ASSERT_EQ(halved.meshes.size(), 3u);
    // A collapse on a closed surface takes two faces: the tori come out at
    // the even count below their shares.
    EXPECT_EQ(halved.meshes[0].faceCount(), 1594u);
    EXPECT_EQ(halved.meshes[1].faceCount(), 398u);
    EXPECT_EQ(halved.meshes[2].faceCount(), 6u);

    ImportedModel one = model;
    kwo_import::simplifyModel(one, 1);
    EXPECT_LE(one.faceCount(), 1);

    ImportedModel all = model;
    kwo_import::simplifyModel(all, 100000);
    EXPECT_EQ(all.faceCount(), model.faceCount());
}

TEST(FrameFit, ScalesTheBindingVertexToTheFramesEdge) {
    // A box 2 wide, 2 deep, 6 tall about the up axis: its top corners bind, nearest the eye.
    ImportedModel model;
    model.meshes = {box(1, 1, 3)};
    for (float& p : model.meshes[0].positions) {
        p += 10.0f; // off the origin: the fit moves it there
    }
    const kwo_import::Fit fit = kwo_import::fitFor(model);
    EXPECT_NEAR(fit.center[0], 10.0, 1e-9);
    EXPECT_NEAR(fit.center[1], 10.0, 1e-9);
    EXPECT_NEAR(fit.center[2], 10.0, 1e-9);
    // A top corner is sqrt(2) from the axis and 3 above the middle, before scaling. As the model
    // turns, the corner comes as near the eye as 1024 - r, where it stands highest on the screen.
    // The scale comes out near 220: r is about 311, y about 660, and 256 * 660 / 713 is about 237.
    const double r = std::sqrt(2.0) * fit.scale;
    const double y = 3.0 * fit.scale;
    // 480 rows: 239 above the middle, less the 2-pixel margin.
    EXPECT_NEAR(256.0 * y / (1024.0 - r), 237.0, 1e-9);
    // A flat plate binds sideways instead: where its corner grazes the line of sight.
    ImportedModel plate;
    plate.meshes = {box(3, 3, 0.01f)};
    const kwo_import::Fit wide = kwo_import::fitFor(plate);
    // A corner circling at this radius looks farthest to the side where the line from the eye
    // touches its circle, at a distance of sqrt(1024^2 - reach^2). The limit is 319 columns less
    // the same margin, 317, which puts reach near 797 and the scale near 188.
    const double reach = std::sqrt(18.0) * wide.scale;
    EXPECT_NEAR(256.0 * reach / std::sqrt(1024.0 * 1024.0 - reach * reach), 317.0, 1e-9);
}

// The frame is the host's window: the tall box's top reaches the row a few
// pixels inside the top edge of each size, and a wide frame grows the scale.
TEST(FrameFit, FitsTheFrameItIsGiven) {
    ImportedModel model;
    model.meshes = {box(1, 1, 3)};
    struct Case {
        int width, height;
        double rows; // above the middle, less the margin
    };
    for (const Case c : {Case{640, 480, 237.0}, Case{320, 200, 97.0}, Case{1920, 1080, 537.0}}) {
        kwo_import::FitFrame frame;
        frame.width = c.width;
        frame.height = c.height;
        const kwo_import::Fit fit = kwo_import::fitFor(model, frame);
        const double r = std::sqrt(2.0) * fit.scale;
        EXPECT_NEAR(256.0 * 3.0 * fit.scale / (1024.0 - r), c.rows, 1e-9)
            << c.width << "x" << c.height;
    }
}

TEST(ReplacingFile, ReplacesTheTargetOnlyWhenCommitted) {
    const TempFolder folder;
    const fs::path target = folder / "model.asc";
    std::ofstream(target) << "old";
    {
        kwo_files::ReplacingFile file(target);
        std::fputs("half", file.get());
    } // dropped without commit
    {
        // Closed again before the commit below: Windows replaces no open file.
        std::ifstream kept(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    {
        kwo_files::ReplacingFile file(target);
        std::fputs("new", file.get());
        file.commit();
    }
    std::ifstream replaced(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(replaced), {}), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_THROW(kwo_files::ReplacingFile(folder / "no such folder" / "model.asc"),
                 kwo_files::OutputFailure);
}

// The refusals every system makes (the rest of the rule is tested through
// kwo-host on Linux): the entry stays as it was and nothing is added beside it.
TEST(ReplacingFile, RefusesAFolderAndAReadOnlyFile) {
    const TempFolder folder;
    const fs::path target = folder / "model.asc";
    const auto readOnly = [&] {
        std::ofstream(target) << "old";
        fs::permissions(target,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    };
    const struct {
        const char* what;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"folder", [&] { fs::create_directory(target); }, "it is a folder, not a regular file"},
        {"read-only file", readOnly, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#if !defined(_WIN32)
        if (std::string(c.what) == "read-only file" && ::geteuid() == 0) {
            continue; // root may write any file, as a shell's redirection would
        }
#endif
        c.make();
        try {
            kwo_files::ReplacingFile file(target);
            ADD_FAILURE() << "written";
        } catch (const kwo_files::OutputFailure& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "cannot write " + target.string() + ": " + c.message);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
                  1);
        if (fs::is_regular_file(target)) {
            std::ifstream kept(target);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
            fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        }
        fs::remove_all(target);
    }
}

} // namespace
} // namespace import_test
