// Diffuse point lights with an ambient floor: the cosine sum, the intensity it
// gives, and the flat and smooth paths that hand them to the fills.
#include "raster/viewport.hpp"
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/shade_mode.hpp"
#include "view/camera_view.hpp"
#include "view/lighting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
constexpr std::int32_t kUntouched = 0x5A5A5A5A;
const float kRoot3 = std::sqrt(3.0f);

// A face seen from the eye at z = -10: a (-1, -1), b (1, -1), c (0, 1) in the
// plane z = 0, its normal (0, 0, -1) toward the eye, projected onto rows 75..125.
class FaceLighting : public testing::Test {
  protected:
    void SetUp() override {
        setViewport(scene, 320, 200);
        scene.appendCamera(0, 0, -10, 0, 0, 0);
        scene.activeCamera = scene.cameras[0];
        scene.framebuffer = pixels.data();
        scene.appendMesh();
        Mesh& mesh = *scene.meshes[0];
        mesh.appendVertex(-1, -1, 0);
        mesh.appendVertex(1, -1, 0);
        mesh.appendVertex(0, 1, 0);
        mesh.addFace(0, 1, 2, 0);
        mesh.computeCentroid();
        mesh.buildVertexNormals();
        projectScene(scene);
        face = mesh.faces[0];
        for (std::int32_t* span : {scene.leftX, scene.rightX, scene.leftI, scene.rightI}) {
            std::fill(span, span + 200, kUntouched);
        }
    }

    static void setNormal(ScenePoint& vertex, float x, float y, float z) {
        vertex.normalPoint->world = {x, y, z};
    }

    bool pixelsUntouched() const {
        return std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 0; });
    }

    Scene scene;
    Face* face = nullptr;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(320 * 200, 0u);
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
        setViewport(lit, 320, 200);
        ScenePoint& v = *new ScenePoint(kVertex.x, kVertex.y, kVertex.z, &lit);
        ScenePoint& n = *new ScenePoint(0, 0, 1, &lit);
        for (const Vec3& l : c.lights) {
            lit.appendLight(kVertex.x + l.x, kVertex.y + l.y, kVertex.z + l.z);
        }
        const float sum = lightSum(v, n);
        EXPECT_NEAR(sum, c.sum, 1e-6);
        EXPECT_EQ(intensityFromSum(sum), c.intensity);
    }
}

TEST_F(FaceLighting, SmoothModesLightEachCornerWithItsOwnDirection) {
    // One light in front of corner a: toward the eye and straight off a.
    scene.appendLight(-1, -1, -1);
    // Vertex normals that disagree with the face normal: a's points away from
    // the light, b's straight at it, c's across the surface, away from it.
    setNormal(*face->a, 0, 0, 1);
    const float r5 = std::sqrt(5.0f);
    setNormal(*face->b, -2 / r5, 0, -1 / r5);
    setNormal(*face->c, 1, 0, 0);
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
        face->setShadeMode(c.mode);
        lightSmooth(*face);
        EXPECT_EQ(face->a->intensity, c.a);
        EXPECT_EQ(face->b->intensity, c.b);
        EXPECT_EQ(face->c->intensity, c.c);
    }
}

TEST_F(FaceLighting, SmoothFillCarriesTheCornerIntensitiesAndPaintsNothing) {
    face->setShadeMode(shade::smooth);
    lightSmooth(*face); // no lights: every corner 51, and so every stored row
    for (std::int32_t row = 75; row <= 125; ++row) {
        ASSERT_EQ(scene.leftI[row], 51) << row;
        ASSERT_EQ(scene.rightI[row], 51) << row;
        ASSERT_NE(scene.leftX[row], kUntouched) << row;
    }
    EXPECT_EQ(scene.leftI[74], kUntouched);
    EXPECT_EQ(scene.leftI[126], kUntouched);
    EXPECT_TRUE(pixelsUntouched());
}

TEST_F(FaceLighting, FlatFillPreparesColumnsOnlyAndLeavesTheCornersAlone) {
    scene.appendLight(0, 0, -10);
    face->setShadeMode(shade::flat);
    lightFlat(*face);
    for (std::int32_t row = 75; row <= 125; ++row) {
        ASSERT_NE(scene.leftX[row], kUntouched) << row;
        ASSERT_NE(scene.rightX[row], kUntouched) << row;
        ASSERT_EQ(scene.leftI[row], kUntouched) << row;
    }
    EXPECT_EQ(face->a->intensity, 0);
    EXPECT_EQ(face->b->intensity, 0);
    EXPECT_EQ(face->c->intensity, 0);
    EXPECT_TRUE(pixelsUntouched());
}
