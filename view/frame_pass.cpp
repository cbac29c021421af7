/*
 * Turns the meshes in place, so the angle builds up from frame to frame, then projects the turned
 * positions and draws from them.
 */
#include "view/frame_pass.hpp"

#include "raster/render_target.hpp"
#include "scene/scene.hpp"
#include "view/draw_scene.hpp"
#include "view/mesh_rotation.hpp"
#include "view/projection.hpp"

void turnScene(Scene& scene) {
    for (Mesh* mesh : scene.meshes) {
        rotateMesh(*mesh, 0, 1, 0);
    }
}

void renderScene(Scene& scene, RenderTarget& target, std::uint32_t* framebuffer, std::int32_t width,
                 std::int32_t height) {
    if (width != target.lastWidth || height != target.lastHeight) {
        target.lastWidth = width;
        target.lastHeight = height;
        setViewport(target, width, height);
    }
    // Stored outside the size test, since a caller may pass another buffer of unchanged size.
    target.framebuffer = framebuffer;
    turnScene(scene);
    projectScene(scene, target);
    drawScene(scene, target);
}
