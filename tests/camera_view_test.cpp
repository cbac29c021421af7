// The camera basis, the move into camera space and the projection.
#include "raster/viewport.hpp"
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "view/camera_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Follows points from the camera basis through camera space to pixels, with numbers small enough
// to check by hand. Each test gets a fresh scene and a 320 x 200 viewport, so the screen centre is
// (160, 100). A test either sets up a camera and sends world points through toView or
// projectScene, or writes a view position itself and calls project alone.
class CameraView : public ::testing::Test {
  protected:
    void SetUp() override { setViewport(scene, 320, 200); }
    // The newest camera is the last in the list; making it active puts its basis in force for the
    // toView and projectScene calls that follow.
    Camera& camera(float px, float py, float pz, float tx, float ty, float tz) {
        scene.appendCamera(px, py, pz, tx, ty, tz);
        scene.activeCamera = scene.cameras[scene.cameraCount - 1];
        return *scene.activeCamera;
    }
    // The negative screen position is a marker: if it is still there after project, nothing was
    // written.
    ScenePoint& pointWithView(float x, float y, float z) {
        ScenePoint& p = *new ScenePoint(&scene);
        p.view = {x, y, z};
        p.screenX = -7;
        p.screenY = -9;
        return p;
    }
    Scene scene;
};

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}
} // namespace

TEST_F(CameraView, BasisOfACameraLookingDownZ) {
    const Camera& c = camera(0, 0, -10, 0, 0, 0);
    expectVec(c.forward, 0, 0, 1);
    expectVec(c.up, 0, 1, 0);
    expectVec(c.right, 1, 0, 0);
}

// Up stays put when the view turns round, so right flips along with forward: up x forward is (0,
// 1, 0) x (0, 0, -1) = (-1, 0, 0).
TEST_F(CameraView, DefaultCameraLooksBackAtTheOrigin) {
    const Camera& c = camera(0, 0, 1024, 0, 0, 0);
    expectVec(c.forward, 0, 0, -1);
    expectVec(c.up, 0, 1, 0);
    expectVec(c.right, -1, 0, 0); // left-handed view space
}

// The line of sight (-4, -3.5, 14) has no zero component, so a mixed-up axis that a view along z
// would hide shows here. The components are rounded floats, hence the tolerance.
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

TEST_F(CameraView, WorkPointKeepsItsLocalUnitZ) {
    camera(0, 0, -10, 3, 4, 0);
    expectVec(scene.work->local, 0, 0, 1);
}

TEST_F(CameraView, WorldPointToViewAndScreen) {
    camera(0, 0, -10, 0, 0, 0);
    ScenePoint& p = *new ScenePoint(1, 1, 0, &scene);
    toView(p);
    expectVec(p.view, 1, 1, 10);
    EXPECT_EQ(p.screenX, 185); // 160 + trunc(25.6)
    EXPECT_EQ(p.screenY, 75);  // 100 - trunc(25.6)
}

// At depth 1 an offset of 0.01 scales to 2.56 pixels and is cut to 2 on either side of the centre.
// Rounding down instead would turn -2.56 into -3 and give 157, not 158.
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
        project(p);
        EXPECT_EQ(p.screenX, c.screenX) << c.view.x << "," << c.view.y;
        EXPECT_EQ(p.screenY, c.screenY) << c.view.x << "," << c.view.y;
    }
}

// Negative zero compares equal to zero, and NaN fails every ordered comparison, so only a depth
// that passes "greater than 0" may be projected. Rejecting "z <= 0" instead would let NaN through.
TEST_F(CameraView, PointsNotInFrontOfTheEyeKeepTheirScreenPosition) {
    for (float z : {0.0f, -0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        ScenePoint& p = pointWithView(1, 1, z);
        project(p);
        EXPECT_EQ(p.screenX, -7) << z;
        EXPECT_EQ(p.screenY, -9) << z;
    }
}

// The low ends are the centre minus kMax: 160 - kMax is kMin + 161, and 100 - kMax is kMin + 101.
// A NaN offset counts as 0 and leaves the point at the centre.
TEST_F(CameraView, PointsNearTheEyePlaneSaturate) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        Vec3 view;
        std::int32_t screenX, screenY;
    } cases[] = {
        // The offset from the centre saturates first, so the far side ends
        // one centre short of the range's end.
        {{1e30f, -1e30f, 1}, kMax, kMax},   {{-1e30f, 1e30f, 1}, kMin + 161, kMin + 101},
        {{1, 1, 1e-40f}, kMax, kMin + 101}, // a denormal depth
        {{INFINITY, 0, 1}, kMax, 100},      {{NAN, NAN, 1}, 160, 100},
    };
    for (const auto& c : cases) {
        ScenePoint& p = pointWithView(c.view.x, c.view.y, c.view.z);
        project(p);
        EXPECT_EQ(p.screenX, c.screenX) << c.view.x;
        EXPECT_EQ(p.screenY, c.screenY) << c.view.x;
    }
}

TEST_F(CameraView, DegenerateCameraNeverProjects) {
    camera(1, 2, 3, 1, 2, 3); // looking nowhere: the basis is NaN
    EXPECT_TRUE(std::isnan(scene.activeCamera->forward.x));
    ScenePoint& p = *new ScenePoint(5, 5, 5, &scene);
    p.screenX = 11;
    toView(p);
    EXPECT_TRUE(std::isnan(p.view.z));
    EXPECT_EQ(p.screenX, 11);
}

// The centroid is computed after both vertices are in, so it is their mean, the origin, and lands
// on the screen centre. The second vertex mirrors the first: 160 - 25 = 135 and 100 + 25 = 125.
TEST_F(CameraView, ProjectSceneCoversCentroidsAndVertices) {
    camera(0, 0, -10, 0, 0, 0);
    projectScene(scene); // no meshes: nothing to do
    scene.appendMesh();
    Mesh& m = *scene.meshes[0];
    m.appendVertex(1, 1, 0);
    m.appendVertex(-1, -1, 0);
    m.computeCentroid();
    projectScene(scene);
    EXPECT_EQ(m.vertices[0]->screenX, 185);
    EXPECT_EQ(m.vertices[1]->screenX, 135);
    EXPECT_EQ(m.vertices[1]->screenY, 125);
    expectVec(m.centroid->view, 0, 0, 10);
    EXPECT_EQ(m.centroid->screenX, 160);
}

// The difference is first argument minus second, (4 - 1, 6 - 2, 8 - 3), left in the scene's shared
// work point. normalize then overwrites it in place, dividing by the square root of 9 + 16 + 25.
TEST_F(CameraView, VectorHelpers) {
    ScenePoint& p = *new ScenePoint(1, 2, 3, &scene);
    ScenePoint& q = *new ScenePoint(4, 6, 8, &scene);
    EXPECT_EQ(dotWorld(p, q), 4 + 12 + 24);
    setWorkDiff(q, p);
    expectVec(scene.work->world, 3, 4, 5);
    normalize(*scene.work);
    const double length = std::sqrt(50.0);
    expectVec(scene.work->world, float(3 / length), float(4 / length), float(5 / length));
}
