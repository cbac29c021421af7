// The per-degree tables and the in-place turning of meshes.
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "view/angle_tables.hpp"
#include "view/mesh_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {
class Rotation : public ::testing::Test {
  protected:
    void SetUp() override {
        buildAngleTables();
        scene.appendMesh();
        mesh = scene.meshes[0];
    }
    Scene scene;
    Mesh* mesh = nullptr;
};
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
    ScenePoint* v = mesh->appendVertex(1, 0, 0);
    rotateMesh(*mesh, 0, 1, 0);
    EXPECT_FLOAT_EQ(v->local.x, 0.9998477f);
    EXPECT_EQ(v->local.y, 0.0f);
    EXPECT_FLOAT_EQ(v->local.z, -0.017452406f);
    EXPECT_EQ(v->world.x, v->local.x);
    EXPECT_EQ(v->world.z, v->local.z);
}

TEST_F(Rotation, ZeroAnglesKeepLocalAndRecomputeWorld) {
    ScenePoint* v = mesh->appendVertex(1.5f, -2.25f, 3.125f);
    v->world = {99, 99, 99};
    rotateMesh(*mesh, 0, 0, 0);
    EXPECT_EQ(v->local.x, 1.5f);
    EXPECT_EQ(v->local.y, -2.25f);
    EXPECT_EQ(v->local.z, 3.125f);
    EXPECT_EQ(v->world.x, 1.5f);
    EXPECT_EQ(v->world.y, -2.25f);
    EXPECT_EQ(v->world.z, 3.125f);
}

TEST_F(Rotation, AnglesReduceKeepingTheirSign) {
    const struct {
        int given, same;
    } cases[] = {{370, 10}, {-370, -10}, {-360, 0}, {720, 0}, {-10, 350}};
    for (const auto& c : cases) {
        Scene s;
        s.appendMesh();
        s.appendMesh();
        Mesh& m1 = *s.meshes[0];
        Mesh& m2 = *s.meshes[1];
        ScenePoint* p1 = m1.appendVertex(0, 1, 2);
        ScenePoint* p2 = m2.appendVertex(0, 1, 2);
        rotateMesh(m1, c.given, c.given, c.given);
        rotateMesh(m2, c.same, c.same, c.same);
        EXPECT_EQ(p1->local.x, p2->local.x) << c.given;
        EXPECT_EQ(p1->local.y, p2->local.y) << c.given;
        EXPECT_EQ(p1->local.z, p2->local.z) << c.given;
    }
}

// Z by c first, then X by a, then Y by b, compared with the composed matrices.
TEST_F(Rotation, TurnsInTheOrderZThenXThenY) {
    ScenePoint* v = mesh->appendVertex(0.3f, -1.2f, 2.5f);
    const int a = 30, b = 45, c = 60;
    rotateMesh(*mesh, a, b, c);
    const double k = 3.141592654 / 180.0;
    const double sa = std::sin(a * k), ca = std::cos(a * k);
    const double sb = std::sin(b * k), cb = std::cos(b * k);
    const double sc = std::sin(c * k), cc = std::cos(c * k);
    double x = 0.3, y = -1.2, z = 2.5;
    double t = x * cc - y * sc; // about Z
    y = y * cc + x * sc;
    x = t;
    t = y * ca - z * sa; // about X
    z = z * ca + y * sa;
    y = t;
    t = z * sb + x * cb; // about Y
    z = z * cb - x * sb;
    x = t;
    EXPECT_NEAR(v->local.x, x, 1e-5);
    EXPECT_NEAR(v->local.y, y, 1e-5);
    EXPECT_NEAR(v->local.z, z, 1e-5);
}

TEST_F(Rotation, TurnsCentroidVerticesAndNormalsButNotThePosition) {
    mesh->appendVertex(1, 0, 0);
    mesh->appendVertex(0, 0, 1);
    mesh->appendVertex(0, 1, 0);
    mesh->addFace(0, 1, 2, 1);
    mesh->buildVertexNormals();
    mesh->computeCentroid();
    const Vec3 centroidBefore = mesh->centroid->local;
    rotateMesh(*mesh, 0, 90, 0);
    // 90 degrees about Y: (x, z) -> (z, -x).
    EXPECT_NEAR(mesh->centroid->local.x, centroidBefore.z, 1e-6);
    EXPECT_NEAR(mesh->centroid->local.z, -centroidBefore.x, 1e-6);
    EXPECT_NEAR(mesh->vertices[0]->local.z, -1, 1e-6);
    for (int i = 0; i < mesh->normalCount; ++i) {
        // Every normal of this face was (1, 1, 1) / sqrt 3 before the turn.
        EXPECT_NEAR(mesh->normals[i]->local.x, 0.57735026, 1e-6) << i;
        EXPECT_NEAR(mesh->normals[i]->local.z, -0.57735026, 1e-6) << i;
    }
    EXPECT_EQ(mesh->position->world.x, 0.0f);
    EXPECT_EQ(mesh->position->world.z, 0.0f);
}

TEST_F(Rotation, AFullTurnReturnsOnlyUpToRounding) {
    ScenePoint* v = mesh->appendVertex(100, 50, 0);
    for (int frame = 0; frame < 360; ++frame) {
        rotateMesh(*mesh, 0, 1, 0);
    }
    EXPECT_NEAR(v->local.x, 100, 1e-3);
    EXPECT_EQ(v->local.y, 50);
    EXPECT_NEAR(v->local.z, 0, 1e-3);
}
