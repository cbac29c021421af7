// A scene for the drawing tests: an eye at z = -10 looking down +z, so that a
// scene point at depth z has view depth z + 10, over a 320 x 200 frame whose
// span arrays start out marked as untouched.
#pragma once

#include "raster/render_target.hpp"
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "view/projection.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

class ViewedScene {
  public:
    static constexpr std::int32_t kWidth = 320;
    static constexpr std::int32_t kHeight = 200;
    static constexpr std::int32_t kUntouched = 0x5A5A5A5A;
    static constexpr std::uint32_t kPixel = 0x00FF00;

    ViewedScene() {
        setViewport(target, kWidth, kHeight);
        scene.activeCamera = &scene.appendCamera(0, 0, -10, 0, 0, 0);
        target.framebuffer = pixels.data();
        markSpans();
    }

    // Wound so that its normal points at the eye: a at the lower left, b at
    // the lower right, c at the top, all at depth z, half-width w about x.
    static std::int32_t addTriangle(Mesh& mesh, float x, float z, float w = 1.0f) {
        return addFace(mesh, {x - w, -1, z}, {x + w, -1, z}, {x, 1, z});
    }

    static std::int32_t addFace(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c) {
        const std::int32_t first = mesh.appendVertex(a.x, a.y, a.z);
        mesh.appendVertex(b.x, b.y, b.z);
        mesh.appendVertex(c.x, c.y, c.z);
        mesh.addFace(first, first + 1, first + 2);
        return mesh.faceCount - 1;
    }

    static void finish(Mesh& mesh, ShadeMode mode) {
        mesh.computeCentroid();
        mesh.buildVertexNormals();
        mesh.linkSharedEdges();
        mesh.setMode(mode);
    }

    void project() { projectScene(scene, target); }
    const Vec3& eye() const { return scene.activeCamera->position->world; }

    int litPixels(std::int32_t fromX = 0, std::int32_t toX = kWidth - 1) const {
        int lit = 0;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = fromX; x <= toX; ++x) {
                lit += pixels[static_cast<std::size_t>(y * kWidth + x)] != 0;
            }
        }
        return lit;
    }

    void clearPixels() { std::fill(pixels.begin(), pixels.end(), 0u); }

    void markSpans() {
        SpanBuffers& s = target.spans;
        for (std::vector<std::int32_t>* span : {&s.leftX, &s.rightX, &s.leftI, &s.rightI}) {
            std::fill(span->begin(), span->end(), kUntouched);
        }
    }

    std::vector<std::int32_t> spans() const {
        const SpanBuffers& s = target.spans;
        std::vector<std::int32_t> all;
        for (const std::vector<std::int32_t>* span : {&s.leftX, &s.rightX, &s.leftI, &s.rightI}) {
            all.insert(all.end(), span->begin(), span->end());
        }
        return all;
    }

    static std::vector<std::int32_t> untouchedSpans() {
        return std::vector<std::int32_t>(4 * kHeight, kUntouched);
    }

    Scene scene;
    RenderTarget target;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0u);
};
