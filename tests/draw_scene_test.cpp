// Depth ordering, the visibility test, the dispatch of faces by shade mode
// and the wire-frame's shared edges.
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/shade_mode.hpp"
#include "tests/support/viewed_scene.hpp"
#include "view/draw_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kPixel = ViewedScene::kPixel;

class DrawScene : public testing::Test, public ViewedScene {
  protected:
    Mesh& addMesh() { return scene.appendMesh(); }

    void setDepths(Mesh& mesh, std::int32_t face, float a, float b, float c) {
        const Face& f = mesh.faces.corners[face];
        mesh.vertices.viewZ[f.a] = a;
        mesh.vertices.viewZ[f.b] = b;
        mesh.vertices.viewZ[f.c] = c;
    }

    bool spanRowWritten(const std::vector<std::int32_t>& span, std::int32_t row) const {
        return span[static_cast<std::size_t>(row)] != kUntouched;
    }

    // What drawFace draws, face by face in the given order.
    std::vector<std::uint32_t> drawnFaceByFace(Mesh& mesh, const std::vector<std::int32_t>& order) {
        clearPixels();
        for (std::int32_t f : order) {
            drawFace(mesh, f, scene, target, kPixel);
        }
        return pixels;
    }
};

std::vector<std::int32_t> everyFace(const Mesh& mesh) {
    std::vector<std::int32_t> faces(static_cast<std::size_t>(mesh.faceCount));
    for (std::int32_t f = 0; f < mesh.faceCount; ++f) {
        faces[static_cast<std::size_t>(f)] = f;
    }
    return faces;
}
} // namespace

TEST_F(DrawScene, MeanDepthSumsFromTheLastVertexAndMultipliesByAFloatThird) {
    Mesh& mesh = addMesh();
    const std::int32_t face = addTriangle(mesh, 0, 0);
    constexpr double kThird = 0.3333333432674408; // the float nearest 1/3
    setDepths(mesh, face, 1, 1, 1);
    EXPECT_EQ(meanDepth(mesh, face), 3 * kThird); // not 1.0, as a division by 3 would give
    // c + b cancels first: 1 is lost against 1e17 before a is added back.
    setDepths(mesh, face, 1e17f, -1e17f, 1);
    EXPECT_EQ(meanDepth(mesh, face), 0.0);
}

TEST_F(DrawScene, FrontFacingWireFaceIsOutlined) {
    Mesh& mesh = addMesh();
    addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    project();
    drawScene(scene, target);
    // Projected corners (135, 125), (185, 125), (160, 75), each drawn in the scene colour.
    for (std::int32_t v = 0; v < 3; ++v) {
        const ScreenPosition s = mesh.vertices.screen[v];
        EXPECT_EQ(pixels[static_cast<std::size_t>(s.y * kWidth + s.x)], 0x00FF00u);
    }
    EXPECT_EQ(pixels[100 * kWidth + 160], 0u); // an outline: the inside stays as it was
    EXPECT_EQ(spans(), untouchedSpans());
}

TEST_F(DrawScene, LinesTakeTheSceneColourWithoutItsTopByte) {
    Mesh& mesh = addMesh();
    addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    scene.color = static_cast<std::int32_t>(0x7F123456);
    project();
    drawScene(scene, target);
    const ScreenPosition s = mesh.vertices.screen[0];
    EXPECT_EQ(pixels[static_cast<std::size_t>(s.y * kWidth + s.x)], 0x00123456u);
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
        ViewedScene local;
        Mesh& mesh = local.scene.appendMesh();
        addFace(mesh, c.a, c.b, c.c);
        finish(mesh, shade::wireFrame);
        local.project();
        drawScene(local.scene, local.target);
        EXPECT_EQ(local.litPixels() > 0, c.drawn);
        EXPECT_EQ(isVisible(mesh, 0, local.eye()), c.drawn);
    }
}

// The screen positions stay valid; only the depth says the corner is not in front.
TEST_F(DrawScene, FaceReachingOntoOrBehindTheEyePlaneIsSkipped) {
    Mesh& mesh = addMesh();
    const std::int32_t face = addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    project();
    drawFace(mesh, face, scene, target, kPixel);
    ASSERT_GT(litPixels(), 0);
    for (std::int32_t corner = 0; corner < 3; ++corner) {
        for (float z : {0.0f, -0.0f, -1.0f, kNaN}) {
            SCOPED_TRACE(testing::Message() << "corner " << corner << ", depth " << z);
            clearPixels();
            const float kept = mesh.vertices.viewZ[corner];
            mesh.vertices.viewZ[corner] = z;
            drawFace(mesh, face, scene, target, kPixel);
            testFaces(mesh, eye());
            drawFaces(mesh, scene, target, kPixel);
            mesh.vertices.viewZ[corner] = kept;
            EXPECT_EQ(litPixels(), 0);
            EXPECT_EQ(mesh.frame.state[0], 0);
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
    const std::int32_t face = addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    project();
    for (const auto& c : cases) {
        for (bool wholeMesh : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << (wholeMesh ? ", mesh" : ""));
            clearPixels();
            markSpans();
            for (std::int32_t v = 0; v < 3; ++v) {
                mesh.vertices.intensity[v] = 0;
            }
            mesh.setFaceMode(face, c.mode);
            if (wholeMesh) {
                drawMesh(mesh, scene, target, kPixel);
            } else {
                drawFace(mesh, face, scene, target, kPixel);
            }
            // The filled modes prepare spans and write no pixels.
            EXPECT_EQ(litPixels() > 0, c.path == Wire);
            EXPECT_EQ(spanRowWritten(target.spans.leftX, 100), c.path == Flat || c.path == Smooth);
            EXPECT_EQ(spanRowWritten(target.spans.leftI, 100), c.path == Smooth);
            // No lights: a lit vertex gets the ambient intensity alone.
            EXPECT_EQ(mesh.vertices.intensity[1], c.path == Smooth ? 51 : 0);
        }
    }
}

TEST_F(DrawScene, PerVertexModeDrawsNothing) {
    Mesh& mesh = addMesh();
    addTriangle(mesh, -3, 0);
    addTriangle(mesh, 3, 4);
    finish(mesh, shade::wireFrame);
    mesh.drawMode = shade::vertices; // the faces themselves would draw as wire
    project();
    drawScene(scene, target);
    EXPECT_EQ(litPixels(), 0);
    EXPECT_EQ(spans(), untouchedSpans());
}

TEST_F(DrawScene, FacesAreFilledFromFarToNear) {
    // All cover row 100, so the spans left there belong to the face filled
    // last; the near face is listed first, between two far ones.
    Mesh& mesh = addMesh();
    addTriangle(mesh, 0, 7, 3.0f);
    const std::int32_t nearFace = addTriangle(mesh, 0, 0, 1.0f);
    addTriangle(mesh, 0, 5, 2.0f);
    finish(mesh, shade::flat);
    project();
    drawFace(mesh, nearFace, scene, target, kPixel);
    const std::vector<std::int32_t> nearOnly = spans();
    markSpans();
    drawMesh(mesh, scene, target, kPixel);
    EXPECT_EQ(spans(), nearOnly);
    EXPECT_EQ(mesh.frame.farToNear[0], 0);
    EXPECT_EQ(mesh.frame.farToNear[2], nearFace);
}

TEST_F(DrawScene, MeshesAreDrawnFromFarToNear) {
    Mesh& nearMesh = addMesh();
    addTriangle(nearMesh, 0, 0, 1.0f);
    finish(nearMesh, shade::flat);
    Mesh& farMesh = addMesh();
    addTriangle(farMesh, 0, 5, 2.0f);
    finish(farMesh, shade::flat);
    project();
    drawFace(nearMesh, 0, scene, target, kPixel);
    const std::vector<std::int32_t> nearOnly = spans();
    markSpans();
    drawScene(scene, target);
    EXPECT_EQ(scene.orderScratch.meshOrder[0], 1);
    EXPECT_EQ(scene.orderScratch.meshOrder[1], 0);
    EXPECT_EQ(spans(), nearOnly);
}

// Mean depths 10.0, 10.6 and 11.2: neighbours are less than 1 apart, the
// ends are not. Filled, the one at 11.2 comes first; as a wire-frame each face
// is drawn, in face order, with no order worked out at all.
TEST_F(DrawScene, FacesLessThanOneApartMayComeInEitherOrder) {
    for (ShadeMode mode : {shade::flat, shade::wireFrame}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Mesh& mesh = addMesh();
        addTriangle(mesh, -3, 0.0f, 0.5f);
        addTriangle(mesh, 0, 0.6f, 0.5f);
        addTriangle(mesh, 3, 1.2f, 0.5f);
        finish(mesh, mode);
        project();
        clearPixels();
        drawMesh(mesh, scene, target, kPixel);
        if (mode == shade::flat) {
            EXPECT_EQ(mesh.frame.farToNear[0], 2);
            continue;
        }
        EXPECT_EQ(mesh.frame.visibleCount, 3);
        EXPECT_FALSE(mesh.frame.anyFilled);
        // Columns of the three faces: 71..96, 148..172, 217..240.
        EXPECT_GT(litPixels(60, 115), 0);
        EXPECT_GT(litPixels(140, 180), 0);
        EXPECT_GT(litPixels(205, 260), 0);
    }
}

TEST_F(DrawScene, EmptyScenesAndMeshesDrawNothing) {
    drawScene(scene, target); // no meshes
    EXPECT_EQ(litPixels(), 0);
    finish(addMesh(), shade::wireFrame); // a mesh without vertices: its centroid depth is NaN
    Mesh& mesh = addMesh();
    addTriangle(mesh, 0, 0);
    finish(mesh, shade::wireFrame);
    project();
    EXPECT_TRUE(std::isnan(scene.meshes[0]->centroid->view.z));
    drawScene(scene, target);
    EXPECT_GT(litPixels(), 0); // the NaN depth neither stops the order nor the other mesh
}

// A strip of faces that share edges: whatever faces away, whatever mode the
// neighbours have, the mesh draws exactly the edges of its visible wire faces.
TEST_F(DrawScene, SharedEdgesAreDrawnByWhicheverFaceShowsThem) {
    const struct {
        const char* name;
        std::vector<ShadeMode> modes; // per face; empty: all wire
        std::vector<bool> facingAway;
    } cases[] = {
        {"all wire, all visible", {}, {}},
        {"the earlier face turned away", {}, {true, false, false, false}},
        {"every other face turned away", {}, {false, true, false, true}},
        {"the earlier face filled",
         {shade::flat, shade::wireFrame, shade::flat, shade::wireFrame},
         {}},
        {"the earlier face blank",
         {shade::blank, shade::wireFrame, shade::wireFrame, shade::blank},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewedScene local;
        Mesh& mesh = local.scene.appendMesh();
        // Vertices along two rows; face i uses i, i+1 and i+2, wound to face
        // the eye unless it is to face away.
        for (int i = 0; i < 6; ++i) {
            mesh.appendVertex(float(i) * 2 - 5, i % 2 == 0 ? -2.0f : 2.0f, 0);
        }
        for (int i = 0; i < 4; ++i) {
            const bool away = !c.facingAway.empty() && c.facingAway[static_cast<std::size_t>(i)];
            const bool flip = (i % 2 == 0) != away;
            if (flip) {
                mesh.addFace(i, i + 2, i + 1);
            } else {
                mesh.addFace(i, i + 1, i + 2);
            }
        }
        finish(mesh, shade::wireFrame);
        for (std::size_t i = 0; i < c.modes.size(); ++i) {
            mesh.setFaceMode(static_cast<std::int32_t>(i), c.modes[i]);
        }
        local.project();
        drawMesh(mesh, local.scene, local.target, kPixel);
        const std::vector<std::uint32_t> drawn = local.pixels;
        local.clearPixels();
        for (std::int32_t f = 0; f < mesh.faceCount; ++f) {
            if (isVisible(mesh, f, local.eye()) && mesh.faces.mode[f] == shade::wireFrame) {
                drawWireFace(mesh, f, local.target, kPixel);
            }
        }
        EXPECT_EQ(drawn, local.pixels);
        EXPECT_GT(local.litPixels(), 0);
    }
}

TEST_F(DrawScene, WireFaceWithOneVertexOffScreenShowsOnlyTheOppositeEdge) {
    // Corners at (1, 1), (10, 1) and (-3, 8) on a 16 x 12 frame, the
    // off-screen one in each place in turn.
    const ScreenPosition corners[] = {{1, 1}, {10, 1}, {-3, 8}};
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(testing::Message() << "turn " << turn);
        RenderTarget small;
        setViewport(small, 16, 12);
        std::vector<std::uint32_t> frame(16 * 12, 0u);
        small.framebuffer = frame.data();
        Scene s;
        Mesh& mesh = s.appendMesh();
        for (int i = 0; i < 3; ++i) {
            mesh.appendVertex(0, 0, 0);
            mesh.vertices.screen[i] = corners[(i + turn) % 3];
        }
        mesh.addFace(0, 1, 2);
        drawWireFace(mesh, 0, small, kPixel);
        for (std::int32_t y = 0; y < 12; ++y) {
            for (std::int32_t x = 0; x < 16; ++x) {
                EXPECT_EQ(frame[static_cast<std::size_t>(y * 16 + x)] != 0,
                          y == 1 && x >= 1 && x <= 10)
                    << x << ", " << y;
            }
        }
    }
}

// drawMesh takes each face's visibility test for the whole mesh first,
// orders only the visible faces and draws the wire-frame's shared edges once;
// what it draws, and what it leaves in the spans and the vertex intensities,
// must be what drawFace gives face by face in the far-to-near order.
TEST_F(DrawScene, DrawMeshDrawsWhatDrawFaceDrawsFaceByFace) {
    scene.appendLight(3, 4, -20);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-9, 9), y(-7, 7), z(-14, 20);
    for (ShadeMode mode : {shade::wireFrame, shade::flat, shade::smooth, shade::smoothFaceNormal}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Mesh& mesh = addMesh();
        // Random faces over a pool of 60 vertices, so that many share edges.
        for (int i = 0; i < 60; ++i) {
            mesh.appendVertex(x(random), y(random), z(random));
        }
        std::uniform_int_distribution<std::int32_t> vertex(0, 59);
        for (int i = 0; i < 300; ++i) {
            mesh.addFace(vertex(random), vertex(random), vertex(random));
        }
        finish(mesh, mode);
        project();
        clearPixels();
        markSpans();
        drawMesh(mesh, scene, target, kPixel);
        const std::vector<std::uint32_t> drawnPixels = pixels;
        const std::vector<std::int32_t> drawnSpans = spans();
        const std::vector<std::int32_t> intensities(mesh.vertices.intensity.begin(),
                                                    mesh.vertices.intensity.end());
        // A wire-frame draws in face order, the filled modes far to near.
        const Column<std::int32_t>& drawn =
            mode == shade::wireFrame ? mesh.frame.visible : mesh.frame.farToNear;
        const std::vector<std::int32_t> order(drawn.begin(),
                                              drawn.begin() + mesh.frame.visibleCount);
        markSpans();
        EXPECT_EQ(drawnFaceByFace(mesh, order), drawnPixels);
        EXPECT_EQ(spans(), drawnSpans);
        EXPECT_EQ(std::vector<std::int32_t>(mesh.vertices.intensity.begin(),
                                            mesh.vertices.intensity.end()),
                  intensities);
        std::vector<std::int32_t> visible;
        for (std::int32_t f = 0; f < mesh.faceCount; ++f) {
            if (isVisible(mesh, f, eye())) {
                visible.push_back(f);
            }
        }
        std::vector<std::int32_t> sortedOrder = order;
        std::sort(sortedOrder.begin(), sortedOrder.end());
        EXPECT_EQ(sortedOrder, visible);
        for (std::size_t i = 1; i < order.size() && mode != shade::wireFrame; ++i) {
            EXPECT_GT(meanDepth(mesh, order[i - 1]) + 1, meanDepth(mesh, order[i])) << i;
        }
        if (mode == shade::wireFrame) {
            EXPECT_GT(litPixels(), 0);
            // The wire-frame's picture does not depend on the order either.
            EXPECT_EQ(drawnFaceByFace(mesh, everyFace(mesh)), drawnPixels);
        } else {
            EXPECT_NE(drawnSpans, untouchedSpans());
        }
    }
}
