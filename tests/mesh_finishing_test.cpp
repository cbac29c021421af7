// Face normals, vertex normals, centroid and shade mode of a finished mesh.
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {
struct V {
    float x, y, z;
};

class MeshFinishing : public ::testing::Test {
  protected:
    Mesh& meshOf(std::initializer_list<V> vertices) {
        scene.appendMesh();
        Mesh& m = *scene.meshes[scene.meshCount - 1];
        for (const V& v : vertices) {
            m.appendVertex(v.x, v.y, v.z);
        }
        return m;
    }
    static void finish(Mesh& m) {
        m.buildVertexNormals();
        m.computeCentroid();
    }
    Scene scene;
};

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

bool allNaN(const Vec3& v) {
    return std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z);
}
} // namespace

TEST_F(MeshFinishing, FaceNormalOrientation) {
    const struct {
        V a, b, c;
        V normal;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, -1}},
        {{5, 5, 5}, {5, 5, 9}, {5, 8, 5}, {1, 0, 0}}, // scale and offset do not matter
    };
    for (const auto& c : cases) {
        Mesh& m = meshOf({c.a, c.b, c.c});
        m.addFace(0, 1, 2, 1);
        const ScenePoint& n = *m.faces[0]->normal;
        expectVec(n.world, c.normal.x, c.normal.y, c.normal.z);
        expectVec(n.local, c.normal.x, c.normal.y, c.normal.z);
    }
}

TEST_F(MeshFinishing, SingleTriangle) {
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    m.addFace(0, 1, 2, 1);
    finish(m);
    ASSERT_EQ(m.normalCount, 4); // the face normal, then one per vertex
    EXPECT_EQ(m.normals[0], m.faces[0]->normal);
    for (int i = 0; i < 3; ++i) {
        const ScenePoint& v = *m.vertices[i];
        EXPECT_EQ(v.faceCount, 1);
        expectVec(v.normalSum, 0, 1, 0);
        ASSERT_EQ(v.normalPoint, m.normals[1 + i]);
        expectVec(v.normalPoint->world, 0, 1, 0);
    }
    EXPECT_EQ(m.centroid->world.x, 0.33333334f);
    EXPECT_EQ(m.centroid->world.y, 0.0f);
    EXPECT_EQ(m.centroid->world.z, 0.33333334f);
    expectVec(m.centroid->center, 0, 0, 0);
}

TEST_F(MeshFinishing, VertexNormalsAverageTheFacesThatNameThem) {
    // Two faces folded along the z axis, normals (0, 1, 0) and (1, 0, 0);
    // the fifth vertex belongs to no face.
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9}});
    m.addFace(0, 1, 3, 1);
    m.addFace(0, 3, 2, 1);
    finish(m);
    expectVec(m.faces[0]->normal->world, 0, 1, 0);
    expectVec(m.faces[1]->normal->world, 1, 0, 0);
    for (int shared : {0, 3}) {
        EXPECT_EQ(m.vertices[shared]->faceCount, 2);
        expectVec(m.vertices[shared]->normalPoint->world, 0.70710677f, 0.70710677f, 0);
    }
    expectVec(m.vertices[1]->normalPoint->world, 0, 1, 0);
    expectVec(m.vertices[2]->normalPoint->world, 1, 0, 0);
    EXPECT_EQ(m.vertices[4]->normalPoint, nullptr);
    EXPECT_EQ(m.vertices[4]->faceCount, 0);
    EXPECT_EQ(m.normalCount, 2 + 4);
    // Vertex normals follow in vertex order.
    EXPECT_EQ(m.normals[2], m.vertices[0]->normalPoint);
    EXPECT_EQ(m.normals[5], m.vertices[3]->normalPoint);
}

TEST_F(MeshFinishing, ZeroAreaFaceGetsANaNNormal) {
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    m.addFace(0, 1, 2, 1);
    finish(m);
    EXPECT_TRUE(allNaN(m.faces[0]->normal->world));
    EXPECT_TRUE(allNaN(m.vertices[0]->normalPoint->world));
}

TEST_F(MeshFinishing, CancellingNormalsGiveANaNVertexNormal) {
    // The same triangle both ways round: normals (0, 1, 0) and (0, -1, 0).
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    m.addFace(0, 1, 2, 1);
    m.addFace(0, 2, 1, 1);
    finish(m);
    EXPECT_TRUE(allNaN(m.vertices[0]->normalPoint->world));
}

TEST_F(MeshFinishing, SetModeReachesEveryFace) {
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    for (int i = 0; i < 12; ++i) {
        m.addFace(0, 1, 2, 1);
    }
    m.setMode(2);
    EXPECT_EQ(m.drawMode, 2);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m.faces[i]->shadeMode, 2);
    }
    Mesh& bare = meshOf({});
    bare.setMode(3);
    EXPECT_EQ(bare.drawMode, 3);
}

TEST_F(MeshFinishing, MeshWithoutVerticesHasANaNCentroid) {
    Mesh& m = meshOf({});
    finish(m);
    EXPECT_TRUE(allNaN(m.centroid->world));
    EXPECT_EQ(m.normalCount, 0);
}
