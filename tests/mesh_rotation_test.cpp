// The per-degree tables and the in-place turning of meshes.
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "view/angle_tables.hpp"
#include "view/mesh_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {
class Rotation : public ::testing::Test {
  protected:
    Scene scene;
    Mesh& mesh = scene.appendMesh();
};

// The turn as written out: Z by c, X by a, Y by b, in double, rounded once.
Vec3 turnedByHand(const Vec3& p, int a, int b, int c) {
    buildAngleTables();
    const double sa = sinDeg(a % 360), ca = cosDeg(a % 360);
    const double sb = sinDeg(b % 360), cb = cosDeg(b % 360);
    const double sc = sinDeg(c % 360), cc = cosDeg(c % 360);
    const double x1 = p.x * cc - p.y * sc;
    const double y1 = p.y * cc + p.x * sc;
    const double y2 = y1 * ca - p.z * sa;
    const double z1 = p.z * ca + y1 * sa;
    return {static_cast<float>(z1 * sb + x1 * cb), static_cast<float>(y2),
            static_cast<float>(z1 * cb - x1 * sb)};
}

// Equal values, NaN equal to NaN; the sign of a zero does not matter.
bool same(float p, float q) {
    return p == q || (std::isnan(p) && std::isnan(q));
}
} // namespace

TEST(AngleTables, HoldTheTenDigitPiValues) {
    buildAngleTables();
    EXPECT_EQ(sinTable[0], 0.0f);
    EXPECT_EQ(cosTable[0], 1.0f);
    EXPECT_EQ(sinTable[90], 1.0f);
    EXPECT_EQ(sinTable[1], 0.017452406f);
    EXPECT_EQ(cosTable[1], 0.9998477f);
    // Not zeros: the angle factor is 3.141592654 / 180, not the exact pi / 180.
    EXPECT_NEAR(cosTable[90], -2.05e-10, 0.01e-10);
    EXPECT_NEAR(sinTable[180], -4.10e-10, 0.01e-10);
    EXPECT_NEAR(cosTable[270], 6.15e-10, 0.01e-10);
}

TEST(AngleTables, NegativeDegreesReadFromTheTop) {
    buildAngleTables();
    EXPECT_EQ(sinDeg(0), 0.0f);
    EXPECT_EQ(cosDeg(0), 1.0f);
    EXPECT_EQ(cosDeg(-1), cosTable[359]);
    EXPECT_EQ(sinDeg(-90), -1.0f);
    EXPECT_EQ(sinDeg(-90), sinTable[270]);
    EXPECT_EQ(sinDeg(359), sinTable[359]);
    EXPECT_EQ(sinDeg(720 + 5), sinTable[5]); // no caller passes these; they wrap
}

TEST_F(Rotation, OneDegreeAboutTheVerticalAxis) {
    mesh.appendVertex(1, 0, 0);
    rotateMesh(mesh, 0, 1, 0);
    EXPECT_EQ(mesh.position(0).x, 0.9998477f);
    EXPECT_EQ(mesh.position(0).y, 0.0f);
    EXPECT_EQ(mesh.position(0).z, -0.017452406f);
    EXPECT_EQ(mesh.rotation.sinB, sinTable[1]);
    EXPECT_EQ(mesh.rotation.cosA, 1.0f);
}

TEST_F(Rotation, ZeroAnglesKeepEveryCoordinate) {
    mesh.appendVertex(1.5f, -2.25f, 3.125f);
    rotateMesh(mesh, 0, 0, 0);
    EXPECT_EQ(mesh.position(0).x, 1.5f);
    EXPECT_EQ(mesh.position(0).y, -2.25f);
    EXPECT_EQ(mesh.position(0).z, 3.125f);
}

TEST_F(Rotation, AnglesReduceKeepingTheirSign) {
    const struct {
        int given, same;
    } cases[] = {{370, 10}, {-370, -10}, {-360, 0}, {720, 0}, {-10, 350}};
    for (const auto& c : cases) {
        Scene s;
        Mesh& m1 = s.appendMesh();
        Mesh& m2 = s.appendMesh();
        m1.appendVertex(0, 1, 2);
        m2.appendVertex(0, 1, 2);
        rotateMesh(m1, c.given, c.given, c.given);
        rotateMesh(m2, c.same, c.same, c.same);
        EXPECT_EQ(m1.position(0).x, m2.position(0).x) << c.given;
        EXPECT_EQ(m1.position(0).y, m2.position(0).y) << c.given;
        EXPECT_EQ(m1.position(0).z, m2.position(0).z) << c.given;
    }
}

// Vertices, face normals, vertex normals and the centroid turn alike, by the
// formula written out, for turns about one axis and about all three.
TEST_F(Rotation, EveryPointOfTheMeshTurnsByTheSameFormula) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    for (int i = 0; i < 40; ++i) {
        mesh.appendVertex(coordinate(random), coordinate(random), coordinate(random));
    }
    for (int i = 0; i + 2 < 40; i += 2) {
        mesh.addFace(i, i + 1, i + 2);
    }
    mesh.buildVertexNormals();
    mesh.computeCentroid();
    const struct {
        int a, b, c;
    } turns[] = {{0, 1, 0}, {30, 45, 60}, {0, 1, 0}, {-10, 0, 5}, {0, 359, 0}};
    for (const auto& t : turns) {
        SCOPED_TRACE(testing::Message() << t.a << ", " << t.b << ", " << t.c);
        Scene copy;
        Mesh& before = copy.appendMesh();
        for (int i = 0; i < mesh.vertexCount; ++i) {
            before.appendVertex(mesh.position(i).x, mesh.position(i).y, mesh.position(i).z);
            before.setVertexNormal(i, mesh.vertexNormal(i));
        }
        const Vec3 centroid = mesh.centroid->world;
        std::vector<Vec3> faceNormals;
        for (int f = 0; f < mesh.faceCount; ++f) {
            faceNormals.push_back(mesh.faceNormal(f));
        }
        rotateMesh(mesh, t.a, t.b, t.c);
        const auto expectTurned = [&](const Vec3& from, const Vec3& got) {
            const Vec3 want = turnedByHand(from, t.a, t.b, t.c);
            EXPECT_TRUE(same(got.x, want.x)) << got.x << " " << want.x;
            EXPECT_TRUE(same(got.y, want.y)) << got.y << " " << want.y;
            EXPECT_TRUE(same(got.z, want.z)) << got.z << " " << want.z;
        };
        for (int i = 0; i < mesh.vertexCount; ++i) {
            expectTurned(before.position(i), mesh.position(i));
            expectTurned(before.vertexNormal(i), mesh.vertexNormal(i));
        }
        for (int f = 0; f < mesh.faceCount; ++f) {
            expectTurned(faceNormals[static_cast<std::size_t>(f)], mesh.faceNormal(f));
        }
        expectTurned(centroid, mesh.centroid->world);
    }
}

// The turn about the vertical axis alone leaves out the other two axes, which
// change no finite value. An infinite coordinate is another matter: the turn
// about Z multiplies it by sin 0 and gets NaN. A mesh that holds one, or
// whose coordinates overflow as they turn, is turned in full from then on.
TEST_F(Rotation, NonFiniteValuesTurnAsTheFullFormulaTurnsThem) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const Vec3 points[] = {{1, kInf, 2}, {3, 4, 5}, {-kInf, 1, 0}, {0, 0, kInf}, {6, 7, 8}};
    for (const Vec3& p : points) {
        mesh.appendVertex(p.x, p.y, p.z);
    }
    for (int frame = 0; frame < 3; ++frame) {
        Vec3 want[5];
        for (int i = 0; i < 5; ++i) {
            want[i] = turnedByHand(mesh.position(i), 0, 1, 0);
        }
        rotateMesh(mesh, 0, 1, 0);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << ", vertex " << i);
            EXPECT_TRUE(same(mesh.position(i).x, want[i].x));
            EXPECT_TRUE(same(mesh.position(i).y, want[i].y));
            EXPECT_TRUE(same(mesh.position(i).z, want[i].z));
        }
    }
    EXPECT_TRUE(std::isnan(mesh.position(0).x));
    EXPECT_EQ(mesh.position(1).y, 4.0f);

    Scene overflowing;
    Mesh& big = overflowing.appendMesh();
    big.appendVertex(3.4e38f, 0, 3.4e38f);
    rotateMesh(big, 0, 1, 0); // x leaves the float range
    EXPECT_EQ(big.position(0).x, kInf);
    EXPECT_EQ(big.position(0).y, 0.0f);
    rotateMesh(big, 0, 1, 0); // inf * sin 0 in the turn about Z
    EXPECT_TRUE(std::isnan(big.position(0).y));
}

TEST_F(Rotation, AMeshWithoutFacesTurnsItsVerticesAndCentroid) {
    mesh.appendVertex(2, 0, 0);
    mesh.computeCentroid();
    rotateMesh(mesh, 0, 90, 0);
    // 90 degrees about Y: (x, z) -> (z, -x).
    EXPECT_NEAR(mesh.position(0).z, -2, 1e-6);
    EXPECT_NEAR(mesh.centroid->world.z, -2, 1e-6);
}

TEST_F(Rotation, AFullTurnReturnsOnlyUpToRounding) {
    mesh.appendVertex(100, 50, 0);
    for (int frame = 0; frame < 360; ++frame) {
        rotateMesh(mesh, 0, 1, 0);
    }
    EXPECT_NEAR(mesh.position(0).x, 100, 1e-3);
    EXPECT_EQ(mesh.position(0).y, 50);
    EXPECT_NEAR(mesh.position(0).z, 0, 1e-3);
}
