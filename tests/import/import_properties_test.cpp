// What every import promises, on the fixtures whose shapes are known: read
// back by the effect's reader, a model stands upright about the source's up
// axis, shows its near side, never its far side, and fills the frame at every
// angle of its turn without a vertex ever leaving it.
#include "read_back.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace import_test {
namespace {

struct Bounds {
    Vec low{INFINITY, INFINITY, INFINITY};
    Vec high{-INFINITY, -INFINITY, -INFINITY};
    void add(const Vec& v) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    Vec size() const { return {high.x - low.x, high.y - low.y, high.z - low.z}; }
};

Bounds boundsOf(const ReadModel& model) {
    Bounds b;
    for (const ReadMesh& mesh : model.meshes) {
        for (const Vec& v : mesh.vertices) {
            b.add(v);
        }
    }
    return b;
}

ReadModel imported(const TempFolder& folder, const std::string& name,
                   const kwo_import::ImportOptions& options = {},
                   kwo_import::ImportReport* report = nullptr) {
    const fs::path out = folder / (name + ".asc");
    const kwo_import::ImportReport done = importQuietly(fixture(name), out, options);
    if (report != nullptr) {
        *report = done;
    }
    return readBack(out);
}

Vec minus(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec meanOf(const std::vector<Vec>& points) {
    Vec m;
    for (const Vec& p : points) {
        m = {m.x + p.x / points.size(), m.y + p.y / points.size(), m.z + p.z / points.size()};
    }
    return m;
}
Vec faceMiddle(const ReadMesh& mesh, const std::array<int, 3>& face) {
    return meanOf({mesh.vertices[face[0]], mesh.vertices[face[1]], mesh.vertices[face[2]]});
}

const char* const kFixtures[] = {"house.obj", "sides.ply", "obelisk_ascii.stl",
                                 "obelisk_binary.stl", "scene.gltf"};

TEST(ImportFixtures, ReadBackWithEveryFaceAndMesh) {
    const struct {
        const char* name;
        std::size_t meshes;
        std::size_t vertices;
        long long faces;
    } cases[] = {
        {"house.obj", 1, 10, 16},        // 5 quads and 2 pentagons, 10 corners
        {"sides.ply", 1, 29, 54},        // 8 corners and 1 + 2 + ... + 6 inside the sides
        {"obelisk_ascii.stl", 1, 9, 14}, // every facet's corners joined
        {"obelisk_binary.stl", 1, 9, 14},
        {"scene.gltf", 3, 8 + 5 + 5, 24}, // Block once, Pyramid twice
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        kwo_import::ImportReport report;
        const ReadModel model = imported(folder, c.name, {}, &report);
        ASSERT_EQ(model.failure, "") << c.name;
        EXPECT_EQ(model.meshes.size(), c.meshes) << c.name;
        std::size_t vertices = 0;
        for (const ReadMesh& mesh : model.meshes) {
            vertices += mesh.vertices.size();
        }
        EXPECT_EQ(vertices, c.vertices) << c.name;
        EXPECT_EQ(model.faceCount(), c.faces) << c.name;
        EXPECT_EQ(report.faces, c.faces) << c.name;
        EXPECT_EQ(report.zeroArea, 0) << c.name;
        EXPECT_EQ(report.insideOut, 0) << c.name;
    }
}

std::vector<std::string> objectNames(const fs::path& modelFile) {
    std::ifstream in(modelFile);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Named object: \"", 0) == 0) {
            names.push_back(line.substr(15, line.size() - 16));
        }
    }
    return names;
}

TEST(ImportFixtures, MeshesKeepTheirNamesUntilThereAreVeryMany) {
    const TempFolder folder;
    importQuietly(fixture("scene.gltf"), folder / "scene.asc");
    EXPECT_EQ(objectNames(folder / "scene.asc"),
              (std::vector<std::string>{"Block", "Pyramid", "Pyramid"}));
    // An OBJ of n objects, one triangle each: n meshes.
    for (const int n : {64, 65}) {
        const fs::path obj = folder / ("parts" + std::to_string(n) + ".obj");
        std::ofstream out(obj);
        for (int i = 0; i < n; ++i) {
            out << "o part_" << i << "\nv " << i << " 0 0\nv " << i + 1 << " 0 0\nv " << i
                << " 1 0\nf " << 3 * i + 1 << " " << 3 * i + 2 << " " << 3 * i + 3 << "\n";
        }
        out.close();
        const fs::path asc = folder / ("parts" + std::to_string(n) + ".asc");
        const kwo_import::ImportReport report = importQuietly(obj, asc);
        const ReadModel model = readBack(asc);
        ASSERT_EQ(model.failure, "");
        EXPECT_EQ(model.faceCount(), n);
        const std::vector<std::string> names = objectNames(asc);
        if (n <= static_cast<int>(kwo_import::kMostMeshBlocks)) {
            EXPECT_FALSE(report.merged);
            ASSERT_EQ(model.meshes.size(), static_cast<std::size_t>(n));
            EXPECT_EQ(names.front(), "part_0");
            EXPECT_EQ(names.back(), "part_63");
        } else {
            EXPECT_TRUE(report.merged);
            EXPECT_EQ(model.meshes.size(), 1u);
            EXPECT_EQ(names, std::vector<std::string>{"parts65"});
        }
    }
}

TEST(ImportFixtures, AsciiAndBinaryStlGiveTheSameModel) {
    const TempFolder folder;
    const ReadModel ascii = imported(folder, "obelisk_ascii.stl");
    const ReadModel binary = imported(folder, "obelisk_binary.stl");
    ASSERT_EQ(ascii.meshes.size(), 1u);
    ASSERT_EQ(binary.meshes.size(), 1u);
    EXPECT_EQ(ascii.meshes[0].faces, binary.meshes[0].faces);
    ASSERT_EQ(ascii.meshes[0].vertices.size(), binary.meshes[0].vertices.size());
    for (std::size_t v = 0; v < ascii.meshes[0].vertices.size(); ++v) {
        EXPECT_EQ(ascii.meshes[0].vertices[v].x, binary.meshes[0].vertices[v].x);
        EXPECT_EQ(ascii.meshes[0].vertices[v].y, binary.meshes[0].vertices[v].y);
        EXPECT_EQ(ascii.meshes[0].vertices[v].z, binary.meshes[0].vertices[v].z);
    }
}

// The scene's y is the turning axis. Extents in the scene's x, y, z, as the
// source's axes land there: a Y-up source's (x, y, z) is seen as (-x, y, z),
// a Z-up source's as (-x, z, -y); an X-up one's as (y, x, z).
TEST(ImportProperties, UprightAboutTheSourcesUpAxis) {
    const struct {
        const char* name;
        const char* up; // empty: guessed
        Vec extent;
    } cases[] = {
        {"house.obj", "", {2, 2.5, 1.5}},        {"sides.ply", "", {2, 1.5, 1}},
        {"obelisk_ascii.stl", "", {1, 3.5, 1}},  {"obelisk_binary.stl", "", {1, 3.5, 1}},
        {"obelisk_ascii.stl", "y", {1, 1, 3.5}}, // a wrong guess, overridden: lying down
        {"obelisk_ascii.stl", "x", {1, 1, 3.5}}, {"house.obj", "z", {2, 1.5, 2.5}},
        {"house.obj", "x", {2.5, 2, 1.5}},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        kwo_import::ImportOptions options;
        if (*c.up != '\0') {
            options.up = kwo_import::upAxisNamed(c.up);
        }
        const ReadModel model = imported(folder, c.name, options);
        ASSERT_EQ(model.failure, "");
        const Vec size = boundsOf(model).size();
        const double scale = size.y / c.extent.y;
        EXPECT_NEAR(size.x, c.extent.x * scale, 1e-4 * size.y) << c.name << " up " << c.up;
        EXPECT_NEAR(size.z, c.extent.z * scale, 1e-4 * size.y) << c.name << " up " << c.up;
    }
}

TEST(ImportProperties, NotMirroredAndFacingTheCameraAtTheStart) {
    // The house's ridge lies toward the source's +z, its front: the default
    // camera's side (+z in the scene).
    const TempFolder folder;
    const ReadModel house = imported(folder, "house.obj");
    const Bounds b = boundsOf(house);
    for (const Vec& v : house.meshes[0].vertices) {
        if (v.y == b.high.y) {
            EXPECT_GT(v.z, (b.low.z + b.high.z) / 2) << "the ridge is at the back";
        }
    }
    // The pyramid on top of the block leans to the source's +x, which the
    // camera shows on the right: the scene's -x, since its right is -x.
    const ReadModel scene = imported(folder, "scene.gltf");
    ASSERT_EQ(scene.meshes.size(), 3u);
    const ReadMesh& onTop = scene.meshes[1];
    const auto apex = std::max_element(onTop.vertices.begin(), onTop.vertices.end(),
                                       [](const Vec& p, const Vec& q) { return p.y < q.y; });
    const Vec base = meanOf(onTop.vertices);
    EXPECT_LT(apex->x, base.x) << "mirrored";
}

// For a convex closed fixture: every face's normal, as the reader works it
// out, points away from the middle; and at every angle the faces that pass
// the effect's test (normal toward the eye) are the near ones.
TEST(ImportProperties, FacesPointOutwardSoTheNearSideShows) {
    const TempFolder folder;
    for (const char* name : kFixtures) {
        const ReadModel model = imported(folder, name);
        ASSERT_EQ(model.failure, "") << name;
        for (std::size_t m = 0; m < model.meshes.size(); ++m) {
            const ReadMesh& mesh = model.meshes[m];
            const Vec middle = meanOf(mesh.vertices);
            for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
                EXPECT_GT(dot(mesh.normals[f], minus(faceMiddle(mesh, mesh.faces[f]), middle)), 0)
                    << name << " mesh " << m << " face " << f << " faces inward";
            }
            for (int degrees = 0; degrees < 360; degrees += 15) {
                const Vec eye{0, 0, 1024};
                double nearDepth = 0;
                double farDepth = 0;
                int shown = 0;
                int hidden = 0;
                for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
                    const Vec normal = turned(mesh.normals[f], degrees);
                    const Vec first = turned(mesh.vertices[mesh.faces[f][0]], degrees);
                    const double depth = viewAfterTurn(faceMiddle(mesh, mesh.faces[f]), degrees).z;
                    if (dot(normal, minus(eye, first)) > 0) {
                        ++shown;
                        nearDepth += depth;
                    } else {
                        ++hidden;
                        farDepth += depth;
                    }
                }
                ASSERT_GT(shown, 0) << name << " at " << degrees;
                ASSERT_GT(hidden, 0) << name << " at " << degrees;
                EXPECT_LT(nearDepth / shown, farDepth / hidden)
                    << name << " mesh " << m << " shows its far side at " << degrees << " degrees";
            }
        }
    }
}

TEST(ImportProperties, InsideOutClosedMeshesAreTurnedRightSideOut) {
    // The house with every face wound the other way round.
    const TempFolder folder;
    std::ifstream in(fixture("house.obj"));
    std::ofstream out(folder / "inside_out.obj");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("f ", 0) == 0) {
            std::vector<std::string> corners;
            for (std::size_t at = 2; at < line.size();) {
                const std::size_t end = std::min(line.find(' ', at), line.size());
                corners.push_back(line.substr(at, end - at));
                at = end + 1;
            }
            std::reverse(corners.begin(), corners.end());
            line = "f";
            for (const std::string& c : corners) {
                line += " " + c;
            }
        }
        out << line << "\n";
    }
    out.close();
    const kwo_import::ImportReport report =
        importQuietly(folder / "inside_out.obj", folder / "inside_out.asc");
    EXPECT_EQ(report.insideOut, 1);
    const ReadModel turned = readBack(folder / "inside_out.asc");
    const ReadModel house = imported(folder, "house.obj");
    ASSERT_EQ(turned.meshes.size(), 1u);
    const Vec middle = meanOf(turned.meshes[0].vertices);
    for (std::size_t f = 0; f < turned.meshes[0].faces.size(); ++f) {
        const Vec face = faceMiddle(turned.meshes[0], turned.meshes[0].faces[f]);
        EXPECT_GT(dot(turned.meshes[0].normals[f], minus(face, middle)), 0) << f;
    }
}

// An open mesh has no inside for the import to repair, so its faces face the
// way the conversion winds them. Placed by a transform that mirrors it, its
// corners must be wound the other way round for its faces still to point away
// from its middle as the source's do; placed by one that turns it (two
// negative scales), they keep their order.
TEST(ImportProperties, OpenMeshesFaceOutwardMirroredOrNot) {
    const TempFolder folder;
    const ReadModel model = imported(folder, "mirrored.gltf");
    ASSERT_EQ(model.failure, "");
    ASSERT_EQ(model.meshes.size(), 3u);
    const char* const placed[] = {"as it is", "mirrored", "half turned"};
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const ReadMesh& tent = model.meshes[m];
        ASSERT_EQ(tent.faces.size(), 4u) << placed[m];
        const Vec middle = meanOf(tent.vertices);
        for (std::size_t f = 0; f < tent.faces.size(); ++f) {
            EXPECT_GT(dot(tent.normals[f], minus(faceMiddle(tent, tent.faces[f]), middle)), 0)
                << placed[m] << ": face " << f << " faces inward";
        }
    }
    // The mirror took effect: the apex, off the middle, leans the other way.
    const auto lean = [](const ReadMesh& tent) {
        const auto apex = std::max_element(tent.vertices.begin(), tent.vertices.end(),
                                           [](const Vec& p, const Vec& q) { return p.y < q.y; });
        return apex->x - meanOf(tent.vertices).x;
    };
    EXPECT_LT(lean(model.meshes[0]) * lean(model.meshes[1]), 0);
}

// Screen positions as the effect's projection gives them, for every vertex
// at every degree: inside the 640 x 480 frame, and close to its edge at the
// angle where the model reaches farthest.
void expectFitted(const ReadModel& model, const std::string& what, double fillsAtLeast) {
    long closest = std::numeric_limits<long>::max();
    std::vector<Bounds> perAngle(360);
    forEachVertexOverTurn(model, [&](int degrees, const Vec& view) {
        ASSERT_GT(view.z, 0) << what;
        const Pixel p = pixelOf(view);
        ASSERT_TRUE(p.x >= 0 && p.x <= 639 && p.y >= 0 && p.y <= 479)
            << what << ": a vertex at (" << p.x << ", " << p.y << ") at " << degrees << " degrees";
        closest = std::min({closest, p.x, 639 - p.x, p.y, 479 - p.y});
        perAngle[degrees].add({double(p.x), double(p.y), 0});
    });
    EXPECT_LE(closest, 6) << what << " stays " << closest << " pixels from every edge";
    for (int degrees = 0; degrees < 360; ++degrees) {
        const Vec size = perAngle[degrees].size();
        EXPECT_GE(std::max(size.x / 640, size.y / 480), fillsAtLeast)
            << what << " at " << degrees << " degrees: " << size.x << " x " << size.y;
    }
}

TEST(ImportProperties, FittedSoNoVertexEverLeavesTheFrame) {
    // Compact solids fill more than half the frame's height or width at every
    // angle (their nearer corners take more at other angles); the scene's three
    // solids stand apart, with gaps between them.
    const std::pair<const char*, double> cases[] = {{"house.obj", 0.5},
                                                    {"sides.ply", 0.5},
                                                    {"obelisk_ascii.stl", 0.5},
                                                    {"obelisk_binary.stl", 0.5},
                                                    {"scene.gltf", 0.45}};
    const TempFolder folder;
    for (const auto& [name, fills] : cases) {
        const ReadModel model = imported(folder, name);
        ASSERT_EQ(model.failure, "") << name;
        expectFitted(model, name, fills);
    }
}

TEST(ImportProperties, WithoutFitTheSourcesUnitsStay) {
    const TempFolder folder;
    kwo_import::ImportOptions options;
    options.fit = false;
    kwo_import::ImportReport report;
    const ReadModel model = imported(folder, "obelisk_ascii.stl", options, &report);
    EXPECT_FALSE(report.scale.has_value());
    const Bounds b = boundsOf(model);
    // Z-up (x, y, z) is seen as (-x, z, -y).
    EXPECT_EQ(b.low.x, -0.5);
    EXPECT_EQ(b.high.x, 0.5);
    EXPECT_EQ(b.low.y, 0.0);
    EXPECT_EQ(b.high.y, 3.5);
}

} // namespace
} // namespace import_test
