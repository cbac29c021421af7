// Depth ordering, the visibility test and the dispatch of faces by shade mode.
#include "raster/triangle_fill.hpp"
#include "raster/viewport.hpp"
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/shade_mode.hpp"
#include "view/camera_view.hpp"
#include "view/draw_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {
constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 200;
constexpr std::int32_t kUntouched = 0x5A5A5A5A;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The eye at z = -10 looking down +z: a world point at z has view depth z + 10.
class DrawScene : public testing::Test {
  protected:
    void SetUp() override {
        setViewport(scene, kWidth, kHeight);
        scene.appendCamera(0, 0, -10, 0, 0, 0);
        scene.activeCamera = scene.cameras[0];
        scene.framebuffer = pixels.data();
        markSpans();
    }

    Mesh& addMesh() {
        scene.appendMesh();
        return *scene.meshes[scene.meshCount - 1];
    }

    // Wound so that its normal points at the eye: a at the lower left, b at
    // the lower right, c at the top, all at one depth, half-width w about x.
    static Face& addTriangle(Mesh& mesh, float x, float z, float w = 1.0f) {
        return addFace(mesh, {x - w, -1, z}, {x + w, -1, z}, {x, 1, z});
    }

    static Face& addFace(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c) {
        mesh.appendVertex(a.x, a.y, a.z);
        mesh.appendVertex(b.x, b.y, b.z);
        mesh.appendVertex(c.x, c.y, c.z);
        const std::int32_t n = mesh.vertexCount;
        mesh.addFace(n - 3, n - 2, n - 1, 0);
        return *mesh.faces[mesh.faceCount - 1];
    }

    static void finish(Mesh& mesh, ShadeMode mode) {
        mesh.computeCentroid();
        mesh.buildVertexNormals();
        mesh.setMode(mode);
    }

    int litPixels(std::int32_t fromX = 0, std::int32_t toX = kWidth - 1) const {
        int lit = 0;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = fromX; x <= toX; ++x) {
                lit += pixels[static_cast<std::size_t>(y * kWidth + x)] != 0;
            }
        }
        return lit;
    }

    void markSpans() {
        for (std::int32_t* span : {scene.leftX, scene.rightX, scene.leftI, scene.rightI}) {
            std::fill(span, span + kHeight, kUntouched);
        }
    }

    bool spanRowWritten(std::int32_t* span, std::int32_t row) const {
        return span[row] != kUntouched;
    }

    std::vector<std::int32_t> spans() const {
        std::vector<std::int32_t> all;
        for (const std::int32_t* span : {scene.leftX, scene.rightX, scene.leftI, scene.rightI}) {
            all.insert(all.end(), span, span + kHeight);
        }
        return all;
    }

    Scene scene;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0u);
};

void setDepths(Face& face, float a, float b, float c) {
    face.a->view.z = a;
    face.b->view.z = b;
    face.c->view.z = c;
}
} // namespace

TEST_F(DrawScene, MeanDepthSumsFromTheLastVertexAndMultipliesByAFloatThird) {
    Mesh& mesh = addMesh();
    Face& face = addTriangle(mesh, 0, 0);
    constexpr double kThird = 0.3333333432674408; // the float nearest 1/3
    setDepths(face, 1, 1, 1);
    EXPECT_EQ(meanDepth(face), 3 * kThird); // not 1.0, as a division by 3 would give
    // c + b cancels first: 1 is lost against 1e17 before a is added back.
    setDepths(face, 1e17f, -1e17f, 1);
    EXPECT_EQ(meanDepth(face), 0.0);
}

TEST_F(DrawScene, MeshComparisonTruncatesTheDepthDifference) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        float p, q;
        std::int32_t expected;
    } cases[] = {
        {10.2f, 10.9f, 0}, {10.9f, 10.2f, 0},   {10.2f, 11.3f, 1},     {11.3f, 10.2f, -1},
        {5, 5, 0},         {kNaN, 3, 0},        {-1e30f, 1e30f, kMax}, {1e30f, -1e30f, -kMax - 1},
        {0, 2.99f, 2},     {2.99f, -0.99f, -3},
    };
    Mesh& p = addMesh();
    Mesh& q = addMesh();
    for (const auto& c : cases) {
        p.centroid->view.z = c.p;
        q.centroid->view.z = c.q;
        EXPECT_EQ(compareMeshDepth(p, q), c.expected) << c.p << " vs " << c.q;
    }
}

TEST_F(DrawScene, FaceComparisonRoundsOnlyTheSecondMeanToAFloat) {
    const struct {
        float p, q; // every vertex of the face at this depth
        std::int32_t expected;
    } cases[] = {
        {3.5f, 5.0f, 1},
        {5.0f, 3.5f, -1},
        {3.0f, 3.9f, 0},
        {3.9f, 3.0f, 0},
        // Means 2.00000006 and 3.00000009: q rounds down to 3.0 and the
        // difference stays just under 1. Unrounded, or with both rounded, it is 1.
        {2.0f, 3.0f, 0},
        {kNaN, 1.0f, 0},
    };
    Mesh& mesh = addMesh();
    Face& p = addTriangle(mesh, 0, 0);
    Face& q = addTriangle(mesh, 0, 0);
    for (const auto& c : cases) {
        setDepths(p, c.p, c.p, c.p);
        setDepths(q, c.q, c.q, c.q);
        EXPECT_EQ(compareFaceDepth(p, q), c.expected) << c.p << " vs " << c.q;
    }
}

TEST_F(DrawScene, FrontFacingWireFaceIsOutlined) {
    Mesh& mesh = addMesh();
    Face& face = addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    projectScene(scene);
    drawScene(scene);
    // Projected corners (135, 125), (185, 125), (160, 75), each drawn.
    for (const ScenePoint* corner : {face.a, face.b, face.c}) {
        const auto at = static_cast<std::size_t>(corner->screenY * kWidth + corner->screenX);
        EXPECT_EQ(pixels[at], 0x00FF00u);
    }
    EXPECT_EQ(pixels[100 * kWidth + 160], 0u); // an outline: the inside stays as it was
    EXPECT_EQ(spans(), std::vector<std::int32_t>(4 * kHeight, kUntouched));
}

TEST_F(DrawScene, FacesThatDoNotFaceTheEyeAreSkipped) {
    const struct {
        const char* name;
        Vec3 a, b, c;
        bool drawn;
    } cases[] = {
        {"facing the eye", {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, true},
        {"facing away", {1, -1, 0}, {-1, -1, 0}, {0, 1, 0}, false},
        // Its plane x = 0 holds the eye: the dot product is exactly 0.
        {"edge-on", {0, -1, 0}, {0, 1, 0}, {0, 0, 5}, false},
        // Collinear corners: the normal is NaN, though the edges lie on screen.
        {"zero area", {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene local;
        setViewport(local, kWidth, kHeight);
        local.appendCamera(0, 0, -10, 0, 0, 0);
        local.activeCamera = local.cameras[0];
        std::fill(pixels.begin(), pixels.end(), 0u);
        local.framebuffer = pixels.data();
        local.appendMesh();
        Mesh& mesh = *local.meshes[0];
        addFace(mesh, c.a, c.b, c.c);
        finish(mesh, shade::wireFrame);
        projectScene(local);
        drawScene(local);
        EXPECT_EQ(litPixels() > 0, c.drawn);
    }
}

// The screen positions stay valid; only the depth says the corner is not in front.
TEST_F(DrawScene, FaceReachingOntoOrBehindTheEyePlaneIsSkipped) {
    Mesh& mesh = addMesh();
    Face& face = addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    projectScene(scene);
    drawFace(face);
    ASSERT_GT(litPixels(), 0);
    for (ScenePoint* corner : {face.a, face.b, face.c}) {
        for (float z : {0.0f, -0.0f, -1.0f, kNaN}) {
            SCOPED_TRACE(testing::Message() << "depth " << z);
            std::fill(pixels.begin(), pixels.end(), 0u);
            const float kept = corner->view.z;
            corner->view.z = z;
            drawFace(face);
            corner->view.z = kept;
            EXPECT_EQ(litPixels(), 0);
        }
    }
}

TEST_F(DrawScene, ShadeModeSelectsTheDrawingPath) {
    enum Path { Wire, Flat, Smooth, Nothing };
    const struct {
        ShadeMode mode;
        Path path;
    } cases[] = {
        {shade::wireFrame, Wire},
        {shade::flat, Flat},
        {shade::flatAlt, Flat},
        {shade::smooth, Smooth},
        {shade::smoothFaceNormal, Smooth},
        {shade::smoothAlt, Smooth},
        {shade::blank, Nothing},
        {shade::mapped, Nothing},
        {shade::mappedAlt, Nothing},
        {0, Nothing},
        {11, Nothing},
        {-1, Nothing},
    };
    Mesh& mesh = addMesh();
    Face& face = addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    projectScene(scene);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        std::fill(pixels.begin(), pixels.end(), 0u);
        markSpans();
        for (ScenePoint* corner : {face.a, face.b, face.c}) {
            corner->intensity = 0;
        }
        face.setShadeMode(c.mode);
        drawFace(face);
        // The filled modes prepare spans and write no pixels.
        EXPECT_EQ(litPixels() > 0, c.path == Wire);
        EXPECT_EQ(spanRowWritten(scene.leftX, 100), c.path == Flat || c.path == Smooth);
        EXPECT_EQ(spanRowWritten(scene.leftI, 100), c.path == Smooth);
        // No lights: a lit vertex gets the ambient intensity alone.
        EXPECT_EQ(face.b->intensity, c.path == Smooth ? 51 : 0);
    }
}

TEST_F(DrawScene, PerVertexModeSortsTheFacesAndDrawsNothing) {
    Mesh& mesh = addMesh();
    Face& nearFace = addTriangle(mesh, -3, 0);
    Face& farFace = addTriangle(mesh, 3, 4);
    finish(mesh, shade::wireFrame);
    mesh.drawMode = shade::vertices; // the faces themselves would draw as wire
    projectScene(scene);
    drawScene(scene);
    EXPECT_EQ(litPixels(), 0);
    EXPECT_EQ(spans(), std::vector<std::int32_t>(4 * kHeight, kUntouched));
    EXPECT_EQ(mesh.faces[0], &farFace);
    EXPECT_EQ(mesh.faces[1], &nearFace);
    EXPECT_EQ(mesh.cursor, mesh.vertexCount); // the vertex loop walked the mesh's cursor
}

TEST_F(DrawScene, FacesAreFilledFromFarToNear) {
    // Both cover row 100, so the spans left there belong to the face filled last.
    Mesh& mesh = addMesh();
    Face& nearFace = addTriangle(mesh, 0, 0, 1.0f);
    Face& farFace = addTriangle(mesh, 0, 5, 2.0f);
    finish(mesh, shade::flat);
    projectScene(scene);
    fillFlatFace(nearFace, 0);
    const std::vector<std::int32_t> nearOnly = spans();
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near face first" : "far face first");
        mesh.faces[0] = nearFirst ? &nearFace : &farFace;
        mesh.faces[1] = nearFirst ? &farFace : &nearFace;
        markSpans();
        drawMesh(mesh);
        EXPECT_EQ(mesh.faces[0], &farFace);
        EXPECT_EQ(spans(), nearOnly);
        EXPECT_EQ(mesh.cursor, mesh.faceCount);
    }
}

TEST_F(DrawScene, MeshesAreDrawnFromFarToNear) {
    Mesh& nearMesh = addMesh();
    Face& nearFace = addTriangle(nearMesh, 0, 0, 1.0f);
    finish(nearMesh, shade::flat);
    Mesh& farMesh = addMesh();
    addTriangle(farMesh, 0, 5, 2.0f);
    finish(farMesh, shade::flat);
    projectScene(scene);
    fillFlatFace(nearFace, 0);
    const std::vector<std::int32_t> nearOnly = spans();
    markSpans();
    drawScene(scene);
    EXPECT_EQ(scene.meshes[0], &farMesh);
    EXPECT_EQ(scene.meshes[1], &nearMesh);
    EXPECT_EQ(spans(), nearOnly);
}

// Mean depths 10.0, 10.6 and 11.2: neighbours compare equal, the ends do not,
// so there is no consistent order; whatever the order, each face is drawn.
TEST_F(DrawScene, InconsistentDepthsStillDrawEveryFace) {
    Mesh& mesh = addMesh();
    Face* faces[] = {&addTriangle(mesh, -3, 0.0f, 0.5f), &addTriangle(mesh, 0, 0.6f, 0.5f),
                     &addTriangle(mesh, 3, 1.2f, 0.5f)};
    finish(mesh, shade::wireFrame);
    projectScene(scene);
    EXPECT_EQ(compareFaceDepth(*faces[0], *faces[1]), 0);
    EXPECT_EQ(compareFaceDepth(*faces[1], *faces[2]), 0);
    EXPECT_EQ(compareFaceDepth(*faces[0], *faces[2]), 1);
    std::sort(faces, faces + 3);
    const std::vector<Face*> everyFace(faces, faces + 3);
    do {
        std::fill(pixels.begin(), pixels.end(), 0u);
        std::copy(faces, faces + 3, mesh.faces);
        drawMesh(mesh);
        std::vector<Face*> after(mesh.faces, mesh.faces + 3);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, everyFace);
        // Columns of the three faces: 71..96, 148..172, 217..240.
        EXPECT_GT(litPixels(60, 115), 0);
        EXPECT_GT(litPixels(140, 180), 0);
        EXPECT_GT(litPixels(205, 260), 0);
    } while (std::next_permutation(faces, faces + 3));
}

TEST_F(DrawScene, EmptyScenesAndMeshesDrawNothing) {
    drawScene(scene); // no meshes
    EXPECT_EQ(litPixels(), 0);
    addMesh(); // a mesh without vertices: its centroid depth is NaN
    finish(*scene.meshes[0], shade::wireFrame);
    Mesh& mesh = addMesh();
    addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    projectScene(scene);
    EXPECT_TRUE(std::isnan(scene.meshes[0]->centroid->view.z));
    drawScene(scene);
    EXPECT_GT(litPixels(), 0); // the NaN depth neither stops the sort nor the other mesh
}

// drawMesh takes each face's visibility test while sorting and passes hidden
// faces over; what it draws, and what it leaves in the work point and the
// spans, must be what drawFace gives face by face in the sorted order.
TEST_F(DrawScene, DrawMeshDrawsWhatDrawFaceDrawsFaceByFace) {
    scene.appendLight(3, 4, -20);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-9, 9), y(-7, 7), z(-14, 20);
    for (ShadeMode mode : {shade::wireFrame, shade::flat, shade::smooth, shade::smoothFaceNormal}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Mesh& mesh = addMesh();
        for (int i = 0; i < 300; ++i) {
            addFace(mesh, {x(random), y(random), z(random)}, {x(random), y(random), z(random)},
                    {x(random), y(random), z(random)});
        }
        finish(mesh, mode);
        projectScene(scene);
        // The work point is the same before both ways of drawing, and each
        // leaves it the same, NaNs included.
        const auto bits = [](const Vec3& v) {
            return std::vector<std::uint32_t>{std::bit_cast<std::uint32_t>(v.x),
                                              std::bit_cast<std::uint32_t>(v.y),
                                              std::bit_cast<std::uint32_t>(v.z)};
        };
        const Vec3 startWorld = scene.work->world;
        const Vec3 startLocal = scene.work->local;
        std::fill(pixels.begin(), pixels.end(), 0u);
        markSpans();
        drawMesh(mesh);
        const std::vector<std::uint32_t> drawnPixels = pixels;
        const std::vector<std::int32_t> drawnSpans = spans();
        const auto workWorld = bits(scene.work->world);
        const auto workLocal = bits(scene.work->local);
        EXPECT_EQ(mesh.cursor, mesh.faceCount);

        std::fill(pixels.begin(), pixels.end(), 0u);
        markSpans();
        scene.work->world = startWorld;
        scene.work->local = startLocal;
        for (std::int32_t i = 0; i < mesh.faceCount; ++i) {
            drawFace(*mesh.faces[i]);
        }
        EXPECT_EQ(pixels, drawnPixels);
        EXPECT_EQ(spans(), drawnSpans);
        EXPECT_EQ(bits(scene.work->world), workWorld);
        EXPECT_EQ(bits(scene.work->local), workLocal);
        if (mode == shade::wireFrame) {
            EXPECT_GT(litPixels(), 0);
        } else {
            EXPECT_NE(drawnSpans, std::vector<std::int32_t>(4 * kHeight, kUntouched));
        }
    }
}
