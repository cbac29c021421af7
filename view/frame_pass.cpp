#include "view/frame_pass.hpp"

#include "raster/viewport.hpp"
#include "scene/scene.hpp"
#include "view/camera_view.hpp"
#include "view/draw_scene.hpp"
#include "view/mesh_rotation.hpp"

void renderScene(Scene& scene, std::uint32_t* framebuffer, std::int32_t width,
                 std::int32_t height) {
    if (width != scene.lastWidth || height != scene.lastHeight) {
        scene.lastWidth = width;
        scene.lastHeight = height;
        setViewport(scene, width, height);
    }
    scene.framebuffer = framebuffer;
    for (std::int32_t i = 0; i < scene.meshCount; ++i) {
        rotateMesh(*scene.meshes[i], 0, 1, 0);
    }
    projectScene(scene);
    drawScene(scene);
}
