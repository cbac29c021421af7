// The camera basis, the move into camera space and the projection.
#include "raster/render_target.hpp"
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "tests/support/expect_vec.hpp"
#include "view/projection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {
class CameraView : public ::testing::Test {
  protected:
    void SetUp() override { setViewport(target, 320, 200); }
    Camera& camera(float px, float py, float pz, float tx, float ty, float tz) {
        scene.activeCamera = &scene.appendCamera(px, py, pz, tx, ty, tz);
        return *scene.activeCamera;
    }
    ScenePoint& pointWithView(float x, float y, float z) {
        ScenePoint& p = *scene.place<ScenePoint>();
        p.view = {x, y, z};
        p.screenX = -7;
        p.screenY = -9;
        return p;
    }
    Scene scene;
    RenderTarget target;
};

} // namespace

TEST_F(CameraView, BasisOfACameraLookingDownZ) {
    const Camera& c = camera(0, 0, -10, 0, 0, 0);
    expectVec(c.forward, 0, 0, 1);
    expectVec(c.up, 0, 1, 0);
    expectVec(c.right, 1, 0, 0);
}

TEST_F(CameraView, DefaultCameraLooksBackAtTheOrigin) {
    const Camera& c = camera(0, 0, 1024, 0, 0, 0);
    expectVec(c.forward, 0, 0, -1);
    expectVec(c.up, 0, 1, 0);
    expectVec(c.right, -1, 0, 0); // left-handed view space
}

TEST_F(CameraView, BasisIsOrthonormalForAnObliqueCamera) {
    const Camera& c = camera(3, 4, -12, -1, 0.5f, 2);
    auto dot = [](const Vec3& p, const Vec3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    EXPECT_NEAR(dot(c.forward, c.forward), 1, 1e-6);
    EXPECT_NEAR(dot(c.up, c.up), 1, 1e-6);
    EXPECT_NEAR(dot(c.right, c.right), 1, 1e-6);
    EXPECT_NEAR(dot(c.forward, c.up), 0, 1e-6);
    EXPECT_NEAR(dot(c.forward, c.right), 0, 1e-6);
    EXPECT_GT(c.up.y, 0); // up stays on the world's upper side
}

// A scene's cameras need nothing else of it: the basis is worked out at once.
TEST(CameraBasis, IsWorkedOutWithoutAViewport) {
    Scene scene;
    const Camera& c = scene.appendCamera(0, 0, 1024, 0, 0, 0);
    expectVec(c.forward, 0, 0, -1);
}

TEST_F(CameraView, WorldPointToViewAndScreen) {
    const Camera& c = camera(0, 0, -10, 0, 0, 0);
    ScenePoint& p = *scene.place<ScenePoint>(1, 1, 0);
    toView(p, c, target);
    expectVec(p.view, 1, 1, 10);
    EXPECT_EQ(p.screenX, 185); // 160 + trunc(25.6)
    EXPECT_EQ(p.screenY, 75);  // 100 - trunc(25.6)
}

TEST_F(CameraView, ProjectionTruncatesTowardZero) {
    const struct {
        Vec3 view;
        int screenX, screenY;
    } cases[] = {
        {{0.01f, 0, 1}, 162, 100},  {{-0.01f, 0, 1}, 158, 100}, {{0, 0.01f, 1}, 160, 98},
        {{0, -0.01f, 1}, 160, 102}, {{1, 1, 1}, 416, -156}, // off the screen, kept as computed
    };
    for (const auto& c : cases) {
        ScenePoint& p = pointWithView(c.view.x, c.view.y, c.view.z);
        project(p, target);
        EXPECT_EQ(p.screenX, c.screenX) << c.view.x << "," << c.view.y;
        EXPECT_EQ(p.screenY, c.screenY) << c.view.x << "," << c.view.y;
    }
}

TEST_F(CameraView, PointsNotInFrontOfTheEyeKeepTheirScreenPosition) {
    for (float z : {0.0f, -0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        ScenePoint& p = pointWithView(1, 1, z);
        project(p, target);
        EXPECT_EQ(p.screenX, -7) << z;
        EXPECT_EQ(p.screenY, -9) << z;
    }
}

TEST_F(CameraView, PointsNearTheEyePlaneSaturate) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        Vec3 view;
        std::int32_t screenX, screenY;
    } cases[] = {
        // The offset from the centre saturates first, so the far side ends
        // one centre short of the range's end.
        {{1e30f, -1e30f, 1}, kMax, kMax},
        {{-1e30f, 1e30f, 1}, kMin + 161, kMin + 101},
        {{1, 1, 1e-40f}, kMax, kMin + 101}, // a denormal depth
        {{INFINITY, 0, 1}, kMax, 100},
        {{NAN, NAN, 1}, 160, 100},
        // Offsets just inside the int32 range truncate as they are.
        {{-8388607.5f, 0, 1}, 160 - 2147483520, 100},
    };
    for (const auto& c : cases) {
        ScenePoint& p = pointWithView(c.view.x, c.view.y, c.view.z);
        project(p, target);
        EXPECT_EQ(p.screenX, c.screenX) << c.view.x;
        EXPECT_EQ(p.screenY, c.screenY) << c.view.x;
    }
}

TEST_F(CameraView, DegenerateCameraNeverProjects) {
    const Camera& c = camera(1, 2, 3, 1, 2, 3); // looking nowhere: the basis is NaN
    EXPECT_TRUE(std::isnan(c.forward.x));
    ScenePoint& p = *scene.place<ScenePoint>(5, 5, 5);
    p.screenX = 11;
    toView(p, c, target);
    EXPECT_TRUE(std::isnan(p.view.z));
    EXPECT_EQ(p.screenX, 11);
}

// The vertex loop and the one-point projection give the same positions, and
// vertices behind the eye keep theirs.
TEST_F(CameraView, ProjectSceneCoversCentroidsAndVertices) {
    camera(0, 0, -10, 0, 0, 0);
    projectScene(scene, target); // no meshes: nothing to do
    Mesh& m = scene.appendMesh();
    m.appendVertex(1, 1, 0);
    m.appendVertex(-1, -1, 0);
    m.appendVertex(0.01f, 0, -9);
    m.appendVertex(5, 5, -10); // on the eye plane
    m.appendVertex(5, 5, -20); // behind the eye
    m.computeCentroid();
    m.vertices.screen[3] = {-3, -4};
    m.vertices.screen[4] = {-5, -6};
    projectScene(scene, target);
    EXPECT_EQ(m.vertices.screen[0].x, 185);
    EXPECT_EQ(m.vertices.screen[0].y, 75);
    EXPECT_EQ(m.vertices.screen[1].x, 135);
    EXPECT_EQ(m.vertices.screen[1].y, 125);
    EXPECT_EQ(m.vertices.screen[2].x, 162);
    EXPECT_EQ(m.vertices.viewZ[2], 1.0f);
    EXPECT_EQ(m.vertices.screen[3].x, -3);
    EXPECT_EQ(m.vertices.screen[4].y, -6);
    EXPECT_EQ(m.vertices.viewZ[4], -10.0f);
    expectVec(m.centroid->view, 2.002f, 2, 2.2f); // the mean (2.002, 2, -7.8)
    EXPECT_EQ(m.centroid->screenX, 160 + 232);    // 256 * 2.002 / 2.2 = 232.96
}

// The projection loop's shorter saturation, for centres that are not
// negative, against the general one: extreme offsets, NaN, infinities and the
// neighbourhoods of the int32 range's ends.
TEST(ScreenCoordinate, TheShortFormAgreesForEveryCentreAFrameHas) {
    const double edges[] = {0.0,           -0.0,          0.5,          -0.5,
                            2147483647.0,  2147483647.5,  2147483648.0, -2147483648.0,
                            -2147483648.5, -2147483649.0, 1e300,        -1e300,
                            INFINITY,      -INFINITY,     std::nan(""), -2147482647.0};
    std::mt19937 random(17);
    std::uniform_real_distribution<double> offset(-3e9, 3e9);
    std::uniform_real_distribution<double> small(-5000, 5000);
    for (std::int32_t centre : {0, 1, 160, 960, 4095, 1 << 20, 1 << 29}) {
        SCOPED_TRACE(centre);
        std::vector<double> offsets(std::begin(edges), std::end(edges));
        for (double e : edges) {
            offsets.push_back(e + centre);
            offsets.push_back(static_cast<double>(centre) - 2147483647.0 + e);
        }
        for (int i = 0; i < 2000; ++i) {
            offsets.push_back(offset(random));
            offsets.push_back(small(random));
        }
        for (double o : offsets) {
            EXPECT_EQ(screenCoordinateAbout(centre, o), screenCoordinate(centre, o)) << o;
        }
    }
}
