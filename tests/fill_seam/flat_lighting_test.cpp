// Flat lighting as the span set-up sees it. The set-up functions here are
// stand-ins that note what they are handed: this program links them ahead of
// the core, so the core's own set-up, which walks no flat intensity, stays
// out of it. That is how a test sees which corner and which normal the one
// intensity of a flat face comes from.
#include "raster/span_setup.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/shade_mode.hpp"
#include "tests/support/viewed_scene.hpp"
#include "view/lighting.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
struct FlatSpans {
    SpanVertex a, b, c;
};
std::vector<FlatSpans> flatSpans;
int smoothSpans = 0;
} // namespace

void prepareFlatSpans(RenderTarget& /*target*/, const SpanVertex& a, const SpanVertex& b,
                      const SpanVertex& c) {
    flatSpans.push_back({a, b, c});
}

void prepareSmoothSpans(RenderTarget& /*target*/, const SpanVertex& /*a*/, const SpanVertex& /*b*/,
                        const SpanVertex& /*c*/) {
    ++smoothSpans;
}

namespace {

// A face seen from the eye at z = -10: a (-1, -1), b (1, -1), c (0, 1) in the
// plane z = 0, its normal (0, 0, -1) toward the eye. A light one unit in
// front of a corner lights that corner at a cosine of 1, the corner beside
// it at 1/sqrt(5) and the one across at 1/sqrt(6) or less.
TEST(FlatLighting, TheFirstCornerLitWithTheFaceNormal) {
    const struct {
        const char* name;
        Vec3 light;
        bool normalsAway; // every vertex normal turned to (0, 0, 1), away from all lights
        std::int32_t intensity;
    } cases[] = {
        {"light before a", {-1, -1, -1}, false, 255},     // cosine 1; at b 165, at c 155
        {"light before b", {1, -1, -1}, false, 165},      // cosine 1/sqrt(5); at b 255
        {"light over c", {0.5f, 1, -1}, false, 145},      // cosine 0.371; at b 162, at c 255
        {"vertex normals away", {-1, -1, -1}, true, 255}, // they would give 51
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewedScene viewed;
        viewed.scene.appendLight(c.light.x, c.light.y, c.light.z);
        Mesh& mesh = viewed.scene.appendMesh();
        const std::int32_t face = ViewedScene::addTriangle(mesh, 0, 0);
        mesh.computeCentroid();
        mesh.buildVertexNormals();
        viewed.project();
        ASSERT_NEAR(mesh.faceNormal(face).z, -1.0f, 1e-6f);
        if (c.normalsAway) {
            for (std::int32_t vertex = 0; vertex < mesh.vertexCount; ++vertex) {
                mesh.setVertexNormal(vertex, {0, 0, 1});
            }
        }
        mesh.setFaceMode(face, shade::flat);
        flatSpans.clear();
        smoothSpans = 0;

        lightFlat(mesh, face, viewed.scene, viewed.target);
        ASSERT_EQ(flatSpans.size(), 1u);
        for (const SpanVertex& corner : {flatSpans[0].a, flatSpans[0].b, flatSpans[0].c}) {
            EXPECT_EQ(corner.intensity, c.intensity);
        }
        EXPECT_EQ(smoothSpans, 0);
    }
}

} // namespace
