// Face normals, vertex normals, centroid, shade mode and shared edges of a
// finished mesh.
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "tests/support/expect_vec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {
class MeshFinishing : public ::testing::Test {
  protected:
    Mesh& meshOf(std::initializer_list<Vec3> vertices) {
        Mesh& m = scene.appendMesh();
        for (const Vec3& v : vertices) {
            m.appendVertex(v.x, v.y, v.z);
        }
        return m;
    }
    static void finish(Mesh& m) {
        m.buildVertexNormals();
        m.computeCentroid();
        m.linkSharedEdges();
    }
    Scene scene;
};

bool allNaN(const Vec3& v) {
    return std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z);
}
} // namespace

TEST_F(MeshFinishing, FaceNormalOrientation) {
    const struct {
        Vec3 a, b, c;
        Vec3 normal;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, -1}},
        {{5, 5, 5}, {5, 5, 9}, {5, 8, 5}, {1, 0, 0}}, // scale and offset do not matter
    };
    for (const auto& c : cases) {
        Mesh& m = meshOf({c.a, c.b, c.c});
        m.addFace(0, 1, 2);
        expectVec(m.faceNormal(0), c.normal.x, c.normal.y, c.normal.z);
    }
}

TEST_F(MeshFinishing, SingleTriangle) {
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    m.addFace(0, 1, 2);
    finish(m);
    for (int i = 0; i < 3; ++i) {
        expectVec(m.vertexNormal(i), 0, 1, 0);
    }
    EXPECT_EQ(m.centroid->world.x, 0.33333334f);
    EXPECT_EQ(m.centroid->world.y, 0.0f);
    EXPECT_EQ(m.centroid->world.z, 0.33333334f);
}

TEST_F(MeshFinishing, VertexNormalsAverageTheFacesThatNameThem) {
    // Two faces folded along the z axis, normals (0, 1, 0) and (1, 0, 0);
    // the fifth vertex belongs to no face.
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9}});
    m.addFace(0, 1, 3);
    m.addFace(0, 3, 2);
    finish(m);
    expectVec(m.faceNormal(0), 0, 1, 0);
    expectVec(m.faceNormal(1), 1, 0, 0);
    for (int shared : {0, 3}) {
        expectVec(m.vertexNormal(shared), 0.70710677f, 0.70710677f, 0);
    }
    expectVec(m.vertexNormal(1), 0, 1, 0);
    expectVec(m.vertexNormal(2), 1, 0, 0);
    expectVec(m.vertexNormal(4), 0, 0, 0);
}

// A face naming a vertex twice adds its normal to it twice: (0, 1, 0) twice
// and (1, 0, 0) once average to (2, 1, 0) / sqrt 5.
TEST_F(MeshFinishing, EveryNamingCounts) {
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    m.addFace(0, 1, 2);
    m.addFace(0, 1, 2);
    m.addFace(0, 2, 3);
    finish(m);
    expectVec(m.vertexNormal(0), 0.4472136f, 0.8944272f, 0);
}

TEST_F(MeshFinishing, ZeroAreaFaceGetsANaNNormal) {
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    m.addFace(0, 1, 2);
    finish(m);
    EXPECT_TRUE(allNaN(m.faceNormal(0)));
    EXPECT_TRUE(allNaN(m.vertexNormal(0)));
}

TEST_F(MeshFinishing, CancellingNormalsGiveANaNVertexNormal) {
    // The same triangle both ways round: normals (0, 1, 0) and (0, -1, 0).
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    m.addFace(0, 1, 2);
    m.addFace(0, 2, 1);
    finish(m);
    EXPECT_TRUE(allNaN(m.vertexNormal(0)));
}

TEST_F(MeshFinishing, SetModeReachesEveryFace) {
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    for (int i = 0; i < 12; ++i) {
        m.addFace(0, 1, 2);
    }
    m.setMode(2);
    EXPECT_EQ(m.drawMode, 2);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m.faces.mode[i], 2);
    }
    Mesh& bare = meshOf({});
    bare.setMode(3);
    EXPECT_EQ(bare.drawMode, 3);
}

TEST_F(MeshFinishing, MeshWithoutVerticesHasANaNCentroid) {
    Mesh& m = meshOf({});
    finish(m);
    EXPECT_TRUE(allNaN(m.centroid->world));
}

// A square of two triangles shares its diagonal; a third face on the same
// edge chains to the second; an edge named in either direction is one edge.
TEST_F(MeshFinishing, SharedEdgesLinkEachFaceToTheOneBefore) {
    Mesh& m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 5}});
    m.addFace(0, 1, 2); // edges 0-1, 1-2, 2-0
    m.addFace(0, 2, 3); // edges 0-2 (shared with face 0), 2-3, 3-0
    m.addFace(2, 0, 4); // 2-0 again, a third face on the diagonal; 0-4, 4-2
    m.addFace(4, 3, 0); // 4-3; 3-0 as face 1 has it; 0-4 as face 2 has it
    finish(m);
    const auto edges = [&](int f) {
        const EdgeNeighbours& n = m.faces.neighbours[f];
        return std::vector<std::int32_t>{n.edge[0], n.edge[1], n.edge[2]};
    };
    EXPECT_EQ(edges(0), (std::vector<std::int32_t>{-1, -1, -1}));
    EXPECT_EQ(edges(1), (std::vector<std::int32_t>{0, -1, -1}));
    EXPECT_EQ(edges(2), (std::vector<std::int32_t>{1, -1, -1}));
    EXPECT_EQ(edges(3), (std::vector<std::int32_t>{-1, 1, 2}));
}

TEST_F(MeshFinishing, TrimmingKeepsEveryValue) {
    Mesh& m = scene.appendMesh();
    m.reserve(1000, 1000);
    for (int i = 0; i < 10; ++i) {
        m.appendVertex(float(i), float(2 * i), float(3 * i));
    }
    m.addFace(0, 1, 9);
    m.setUV(3, 0.5f, 1.25f);
    const std::size_t reserved = m.reservedBytes();
    m.trimStorage();
    EXPECT_LT(m.reservedBytes(), reserved / 10);
    expectVec(m.position(9), 9, 18, 27);
    EXPECT_EQ(m.faces.corners[0].c, 9);
    EXPECT_EQ(m.u(3), 32768);
    EXPECT_EQ(m.v(3), 16384);
    EXPECT_EQ(m.u(4), 0);
}
