// Diffuse point lights with an ambient floor: the cosine sum, the intensity it
// gives, and the flat and smooth paths that hand them to the span set-up.
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/shade_mode.hpp"
#include "tests/support/viewed_scene.hpp"
#include "view/lighting.hpp"
#include "view/mesh_rotation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
const float kRoot3 = std::sqrt(3.0f);

// A face seen from the eye at z = -10: a (-1, -1), b (1, -1), c (0, 1) in the
// plane z = 0, its normal (0, 0, -1) toward the eye, projected onto rows 75..125.
class FaceLighting : public testing::Test, public ViewedScene {
  protected:
    void SetUp() override {
        addTriangle(mesh, 0, 0);
        mesh.computeCentroid();
        mesh.buildVertexNormals();
        project();
    }

    bool pixelsUntouched() const {
        return std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 0; });
    }

    std::int32_t intensity(std::int32_t vertex) const { return mesh.vertices.intensity[vertex]; }

    Mesh& mesh = scene.appendMesh();
    static constexpr std::int32_t face = 0;
};
} // namespace

TEST(LightIntensity, AmbientPlusSumCappedAndScaled) {
    const struct {
        float sum;
        std::int32_t intensity;
    } cases[] = {
        {0.0f, 51},   // the ambient 0.2 alone: 51.000000759 truncated
        {0.3f, 127},  // 0.5 * 255 = 127.5 truncates, it does not round
        {0.5f, 178},  // 178.5 truncated
        {0.79f, 252}, // just under the cap
        {0.8f, 255},  // 0.8f + 0.2f lands a hair above 1 and is capped
        {1.0f, 255},  {2.5f, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(intensityFromSum(c.sum), c.intensity) << c.sum;
    }
}

// Each case lights a vertex at (2, 3, 4) with normal (0, 0, 1): the light
// positions are offsets from the vertex, so directions come out as written.
TEST(LightSum, PositiveCosinesTowardEveryLight) {
    constexpr Vec3 kVertex{2, 3, 4};
    const struct {
        const char* name;
        std::vector<Vec3> lights; // relative to the vertex
        float sum;
        std::int32_t intensity;
    } cases[] = {
        {"no lights", {}, 0.0f, 51},
        {"along the normal", {{0, 0, 5}}, 1.0f, 255},
        {"60 degrees off the normal", {{kRoot3, 0, 1}}, 0.5f, 178},
        {"in the surface's plane", {{5, 0, 0}}, 0.0f, 51},
        {"behind the surface", {{0, 1, -5}}, 0.0f, 51},
        // A zero-length direction normalises to NaN, which adds nothing.
        {"on the vertex", {{0, 0, 0}}, 0.0f, 51},
        {"two at 60 degrees", {{kRoot3, 0, 1}, {-kRoot3, 0, 1}}, 1.0f, 255},
        {"behind ones subtract nothing", {{0, 0, -5}, {kRoot3, 0, 1}, {0, 0, 0}}, 0.5f, 178},
        {"the sum itself is not capped", {{0, 0, 3}, {0, kRoot3, 1}}, 1.5f, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene lit;
        for (const Vec3& l : c.lights) {
            lit.appendLight(kVertex.x + l.x, kVertex.y + l.y, kVertex.z + l.z);
        }
        const float sum = lightSum(lit, kVertex, {0, 0, 1});
        EXPECT_NEAR(sum, c.sum, 1e-6);
        EXPECT_EQ(intensityFromSum(sum), c.intensity);
    }
}

TEST_F(FaceLighting, SmoothModesLightEachCornerWithItsOwnDirection) {
    // One light in front of corner a: toward the eye and straight off a.
    scene.appendLight(-1, -1, -1);
    // Vertex normals that disagree with the face normal: a's points away from
    // the light, b's straight at it, c's across the surface, away from it.
    mesh.setVertexNormal(0, {0, 0, 1});
    const float r5 = std::sqrt(5.0f);
    mesh.setVertexNormal(1, {-2 / r5, 0, -1 / r5});
    mesh.setVertexNormal(2, {1, 0, 0});
    const struct {
        ShadeMode mode;
        std::int32_t a, b, c;
    } cases[] = {
        {shade::smooth, 51, 255, 51},
        // The face normal everywhere, yet each corner sees the light from its
        // own place: cosines 1, 1/sqrt(5) and 1/sqrt(6).
        {shade::smoothFaceNormal, 255, 165, 155},
        {shade::smoothAlt, 51, 255, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        mesh.setFaceMode(face, c.mode);
        lightSmooth(mesh, face, scene, target);
        EXPECT_EQ(intensity(0), c.a);
        EXPECT_EQ(intensity(1), c.b);
        EXPECT_EQ(intensity(2), c.c);
    }
}

TEST_F(FaceLighting, SmoothFillCarriesTheCornerIntensitiesAndPaintsNothing) {
    mesh.setFaceMode(face, shade::smooth);
    lightSmooth(mesh, face, scene, target); // no lights: every corner 51, and so every stored row
    for (std::size_t row = 75; row <= 125; ++row) {
        ASSERT_EQ(target.spans.leftI[row], 51) << row;
        ASSERT_EQ(target.spans.rightI[row], 51) << row;
        ASSERT_NE(target.spans.leftX[row], kUntouched) << row;
    }
    EXPECT_EQ(target.spans.leftI[74], kUntouched);
    EXPECT_EQ(target.spans.leftI[126], kUntouched);
    EXPECT_TRUE(pixelsUntouched());
}

TEST_F(FaceLighting, FlatFillPreparesColumnsOnlyAndLeavesTheCornersAlone) {
    scene.appendLight(0, 0, -10);
    mesh.setFaceMode(face, shade::flat);
    lightFlat(mesh, face, scene, target);
    for (std::size_t row = 75; row <= 125; ++row) {
        ASSERT_NE(target.spans.leftX[row], kUntouched) << row;
        ASSERT_NE(target.spans.rightX[row], kUntouched) << row;
        ASSERT_EQ(target.spans.leftI[row], kUntouched) << row;
    }
    EXPECT_EQ(intensity(0), 0);
    EXPECT_EQ(intensity(1), 0);
    EXPECT_EQ(intensity(2), 0);
    EXPECT_TRUE(pixelsUntouched());
}

// A mesh works its vertex normals out only when a smooth face is first lit,
// from its face normals as they stand then: after a quarter turn, the normal
// (0, 0, -1) of the face toward the eye has become (-1, 0, 0) at every corner.
TEST(VertexNormals, AreBuiltWhenASmoothFaceIsFirstLit) {
    ViewedScene viewed;
    Mesh& mesh = viewed.scene.appendMesh();
    ViewedScene::addTriangle(mesh, 0, 0);
    mesh.setMode(shade::smooth);
    EXPECT_FALSE(mesh.vertexNormalsBuilt);
    rotateMesh(mesh, 0, 90, 0);
    viewed.project();
    lightSmooth(mesh, 0, viewed.scene, viewed.target);
    ASSERT_TRUE(mesh.vertexNormalsBuilt);
    for (std::int32_t v = 0; v < 3; ++v) {
        EXPECT_NEAR(mesh.vertexNormal(v).x, -1, 1e-6) << v;
        EXPECT_NEAR(mesh.vertexNormal(v).z, 0, 1e-6) << v;
    }
    // From then on they turn with the mesh.
    rotateMesh(mesh, 0, 90, 0);
    EXPECT_NEAR(mesh.vertexNormal(0).z, 1, 1e-6);
}
